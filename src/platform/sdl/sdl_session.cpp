/*
 * Follows the login session's lock and activity over the system bus and turns changes into session
 * events. Start finds the session's object path, reads the starting state and subscribes to its
 * property signals. A signal only sets changed_; Poll then reads both properties afresh and
 * compares them with the last known pair. Stop also serves as the clean-up for a Start that fails
 * halfway.
 */
#include "platform/sdl/sdl_session.h"

#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace velmora::platform {

namespace {

constexpr const char* kLogin = "org.freedesktop.login1";
constexpr const char* kSessionInterface = "org.freedesktop.login1.Session";
constexpr s32 kConsoleConnect = 1;
constexpr s32 kConsoleDisconnect = 2;
constexpr s32 kSessionLock = 7;
constexpr s32 kSessionUnlock = 8;

// Runs inside sd_bus_process, on the thread that calls Poll, so a plain bool is enough. The user
// pointer is the watch's own changed_, so the object must stay where it is while the slot lives.
int OnPropertiesChanged(sd_bus_message*, void* user, sd_bus_error*) {
    *static_cast<bool*>(user) = true;
    return 0;
}

RawEvent SessionEvent(s32 code) {
    RawEvent e;
    e.kind = RawEvent::Kind::Session;
    e.delta = code;
    return e;
}

}  // namespace

SessionWatch::~SessionWatch() { Stop(); }

bool SessionWatch::Start() {
    if (bus_ != nullptr) return true;
    if (sd_bus_open_system(&bus_) < 0) {
        bus_ = nullptr;
        return false;
    }
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    int r = sd_bus_call_method(bus_, kLogin, "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                               "GetSessionByPID", &error, &reply, "u", static_cast<uint32_t>(getpid()));
    sd_bus_error_free(&error);
    const char* path = nullptr;
    if (r >= 0) r = sd_bus_message_read(reply, "o", &path);
    // The path read from the message points into the reply, so it is copied before the reply is
    // released; Stop frees the copy.
    if (r >= 0 && path != nullptr) path_ = strdup(path);
    sd_bus_message_unref(reply);
    bool locked = false, active = true;
    if (path_ == nullptr || !Read(&locked, &active) ||
        sd_bus_match_signal(bus_, &slot_, kLogin, path_, "org.freedesktop.DBus.Properties", "PropertiesChanged",
                            OnPropertiesChanged, &changed_) < 0) {
        Stop();
        return false;
    }
    locked_ = locked;
    active_ = active;
    return true;
}

void SessionWatch::Stop() {
    // The slot goes before its bus. Both unref calls return null, which clears the members and
    // lets Start run again.
    if (slot_ != nullptr) slot_ = sd_bus_slot_unref(slot_);
    if (bus_ != nullptr) bus_ = sd_bus_flush_close_unref(bus_);
    std::free(path_);
    path_ = nullptr;
    changed_ = false;
}

bool SessionWatch::Read(bool* locked, bool* active) {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    // sd-bus writes a 'b' property as an int, so a C++ bool would be too small a target.
    int l = 0, a = 1;
    int r = sd_bus_get_property_trivial(bus_, kLogin, path_, kSessionInterface, "LockedHint", &error, 'b', &l);
    sd_bus_error_free(&error);
    if (r < 0) return false;
    r = sd_bus_get_property_trivial(bus_, kLogin, path_, kSessionInterface, "Active", &error, 'b', &a);
    sd_bus_error_free(&error);
    if (r < 0) return false;
    *locked = l != 0;
    *active = a != 0;
    return true;
}

void SessionWatch::Poll(std::vector<RawEvent>& out) {
    if (bus_ == nullptr) return;
    // Never blocks: only what already arrived is handled.
    while (sd_bus_process(bus_, nullptr) > 0) {
    }
    if (!changed_) return;
    changed_ = false;
    bool locked = locked_, active = active_;
    if (!Read(&locked, &active)) return;
    // Only the net change is reported: a lock and unlock between two polls give no event, and if
    // both properties changed, the lock event comes first.
    if (locked != locked_) out.push_back(SessionEvent(locked ? kSessionLock : kSessionUnlock));
    if (active != active_) out.push_back(SessionEvent(active ? kConsoleConnect : kConsoleDisconnect));
    locked_ = locked;
    active_ = active;
}

}  // namespace velmora::platform
