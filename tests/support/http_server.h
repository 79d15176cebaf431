// A small HTTP server on 127.0.0.1 for tests of the real HTTP client: each
// connection reads one request and gets the next queued answer (a 404 page
// when none is left). It lives at most `lifetime_ms` and stops when
// destroyed, a stalled answer included.
#pragma once
#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/types.h"

namespace velmora::testing {

class LocalHttpServer {
public:
    struct Answer {
        std::string raw;   // the bytes sent, status line and headers included
        u32 stall_ms = 0;  // waited before anything is sent
    };
    // A whole reply with the status and body given.
    static Answer Reply(int status, const std::string& body);

    explicit LocalHttpServer(u32 lifetime_ms = 30000);
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    bool listening() const { return fd_ >= 0; }
    u16 port() const { return port_; }
    // "http://127.0.0.1:<port>/<path>"
    std::string Url(const std::string& path) const;
    void Queue(const Answer& answer);
    // The request heads received, in order.
    std::vector<std::string> Requests() const;

    // A port on 127.0.0.1 that nothing listens on.
    static u16 ClosedPort();

private:
    void Run(u32 lifetime_ms);
    void Serve(int client);
    // Waits up to `ms` for the stop; true when stopped.
    bool WaitForStop(u32 ms);

    int fd_ = -1;
    u16 port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::deque<Answer> answers_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

}  // namespace velmora::testing
