// The login session's lock and activity, watched over the system bus: its
// LockedHint and Active properties, read again whenever the session says one
// changed. Polled from the event pump; no thread of its own.
#pragma once
#include <vector>

#include "platform/backend.h"

struct sd_bus;
struct sd_bus_slot;

namespace velmora::platform {

class SessionWatch {
public:
    SessionWatch() = default;
    ~SessionWatch();
    SessionWatch(const SessionWatch&) = delete;
    SessionWatch& operator=(const SessionWatch&) = delete;

    // False without a system bus or a login session of this process.
    bool Start();
    void Stop();
    bool running() const { return bus_ != nullptr; }
    // Appends a RawEvent::Session for each change since the last call:
    // lock 7, unlock 8, deactivation 2, activation 1.
    void Poll(std::vector<RawEvent>& out);

private:
    bool Read(bool* locked, bool* active);

    sd_bus* bus_ = nullptr;
    sd_bus_slot* slot_ = nullptr;
    char* path_ = nullptr;
    bool locked_ = false;
    bool active_ = true;
    bool changed_ = false;
};

}  // namespace velmora::platform
