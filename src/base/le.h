// Little-endian byte access. Files and save data are read and written field by
// field through these, never by copying structs.
#pragma once
#include <cstring>

#include "base/types.h"

namespace velmora {

inline u16 ReadU16(const u8* p) { return static_cast<u16>(p[0] | (p[1] << 8)); }
inline s16 ReadS16(const u8* p) { return static_cast<s16>(ReadU16(p)); }
inline u32 ReadU32(const u8* p) {
    return static_cast<u32>(p[0]) | (static_cast<u32>(p[1]) << 8) | (static_cast<u32>(p[2]) << 16) |
           (static_cast<u32>(p[3]) << 24);
}
inline s32 ReadS32(const u8* p) { return static_cast<s32>(ReadU32(p)); }

inline void WriteU16(u8* p, u16 v) {
    p[0] = static_cast<u8>(v);
    p[1] = static_cast<u8>(v >> 8);
}
inline void WriteU32(u8* p, u32 v) {
    p[0] = static_cast<u8>(v);
    p[1] = static_cast<u8>(v >> 8);
    p[2] = static_cast<u8>(v >> 16);
    p[3] = static_cast<u8>(v >> 24);
}
inline void WriteS16(u8* p, s16 v) { WriteU16(p, static_cast<u16>(v)); }
inline void WriteS32(u8* p, s32 v) { WriteU32(p, static_cast<u32>(v)); }

// A bounded cursor over a byte range. Every read past the end fails and sets
// `ok` to false; the value read is then 0, so a caller may read a whole record
// and test `ok` once.
class ByteReader {
public:
    ByteReader(const u8* data, size_t size) : data_(data), size_(size) {}

    bool ok() const { return ok_; }
    size_t pos() const { return pos_; }
    size_t size() const { return size_; }
    size_t remaining() const { return size_ - pos_; }
    const u8* here() const { return data_ + pos_; }

    bool Skip(size_t n) {
        if (!Need(n)) return false;
        pos_ += n;
        return true;
    }
    bool Seek(size_t pos) {
        if (pos > size_) return ok_ = false;
        pos_ = pos;
        return true;
    }
    u8 U8() { return Need(1) ? data_[pos_++] : 0; }
    u16 U16() { return Take<u16>(2, &ReadU16); }
    s16 S16() { return static_cast<s16>(U16()); }
    u32 U32() { return Take<u32>(4, &ReadU32); }
    s32 S32() { return static_cast<s32>(U32()); }
    bool Bytes(void* out, size_t n) {
        if (!Need(n)) {
            std::memset(out, 0, n);
            return false;
        }
        std::memcpy(out, data_ + pos_, n);
        pos_ += n;
        return true;
    }

private:
    bool Need(size_t n) {
        if (!ok_ || n > size_ - pos_) return ok_ = false;
        return true;
    }
    template <typename T>
    T Take(size_t n, T (*read)(const u8*)) {
        if (!Need(n)) return 0;
        T v = read(data_ + pos_);
        pos_ += n;
        return v;
    }

    const u8* data_;
    size_t size_;
    size_t pos_ = 0;
    bool ok_ = true;
};

// The writing twin of ByteReader: writes past the end fail and write nothing.
class ByteWriter {
public:
    ByteWriter(u8* data, size_t size) : data_(data), size_(size) {}

    bool ok() const { return ok_; }
    size_t pos() const { return pos_; }
    bool Seek(size_t pos) {
        if (pos > size_) return ok_ = false;
        pos_ = pos;
        return true;
    }
    void U8(u8 v) {
        if (Need(1)) data_[pos_++] = v;
    }
    void U16(u16 v) {
        if (Need(2)) WriteU16(data_ + pos_, v), pos_ += 2;
    }
    void S16(s16 v) { U16(static_cast<u16>(v)); }
    void U32(u32 v) {
        if (Need(4)) WriteU32(data_ + pos_, v), pos_ += 4;
    }
    void S32(s32 v) { U32(static_cast<u32>(v)); }
    void Bytes(const void* src, size_t n) {
        if (Need(n)) std::memcpy(data_ + pos_, src, n), pos_ += n;
    }

private:
    bool Need(size_t n) {
        if (!ok_ || n > size_ - pos_) return ok_ = false;
        return true;
    }
    u8* data_;
    size_t size_;
    size_t pos_ = 0;
    bool ok_ = true;
};

}  // namespace velmora
