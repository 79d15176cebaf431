// Fixed-width integer aliases used throughout the engine.
#pragma once
#include <cstddef>
#include <cstdint>

namespace velmora {

using s8 = std::int8_t;
using u8 = std::uint8_t;
using s16 = std::int16_t;
using u16 = std::uint16_t;
using s32 = std::int32_t;
using u32 = std::uint32_t;
using s64 = std::int64_t;
using u64 = std::uint64_t;

// Rectangles are {left, top, right, bottom}; right and bottom are exclusive.
struct Rect {
    s32 left = 0;
    s32 top = 0;
    s32 right = 0;
    s32 bottom = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

struct Point {
    s32 x = 0;
    s32 y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    s32 width = 0;
    s32 height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

}  // namespace velmora
