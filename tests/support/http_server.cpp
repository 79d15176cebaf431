/*
 * Serves prepared replies from one background thread, one connection at a time. Run polls the
 * listening socket and hands each client to Serve, which reads the request head, logs it, takes
 * the front answer and sends it. The test's thread calls Queue and Requests meanwhile, so the
 * answers and the log are guarded by mutex_, and the atomic stop_ cuts the waits short.
 */
#include "support/http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace velmora::testing {

namespace {

int ListenOnLoopback(u16* port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port, which getsockname reads back.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 8) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(fd);
        return -1;
    }
    *port = ntohs(addr.sin_port);
    return fd;
}

}  // namespace

LocalHttpServer::Answer LocalHttpServer::Reply(int status, const std::string& body) {
    Answer a;
    a.raw = "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Error") +
            "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
            "\r\nConnection: close\r\n\r\n" + body;
    return a;
}

LocalHttpServer::LocalHttpServer(u32 lifetime_ms) {
    fd_ = ListenOnLoopback(&port_);
    // Started last, once port_ is set; without a socket no thread runs.
    if (fd_ >= 0) thread_ = std::thread([this, lifetime_ms] { Run(lifetime_ms); });
}

LocalHttpServer::~LocalHttpServer() {
    // The order matters: the thread must have ended before its listening socket is closed.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
}

std::string LocalHttpServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/" + path;
}

void LocalHttpServer::Queue(const Answer& answer) {
    std::lock_guard<std::mutex> lock(mutex_);
    answers_.push_back(answer);
}

std::vector<std::string> LocalHttpServer::Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

u16 LocalHttpServer::ClosedPort() {
    u16 port = 0;
    // Binding finds a free port, and closing the socket leaves the number without a listener.
    int fd = ListenOnLoopback(&port);
    if (fd >= 0) ::close(fd);
    return port;
}

bool LocalHttpServer::WaitForStop(u32 ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!stop_) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void LocalHttpServer::Run(u32 lifetime_ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(lifetime_ms);
    while (!stop_ && std::chrono::steady_clock::now() < end) {
        pollfd p{fd_, POLLIN, 0};
        // The short timeout lets the loop look at stop_ and the lifetime even when no client
        // comes.
        if (::poll(&p, 1, 20) <= 0) continue;
        int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        Serve(client);
        ::close(client);
    }
}

void LocalHttpServer::Serve(int client) {
    std::string head;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // Reading ends at the blank line after the headers, so a request body is not waited for. A
    // silent client is given up after two seconds and still logged and answered.
    while (head.find("\r\n\r\n") == std::string::npos && !stop_ && std::chrono::steady_clock::now() < end) {
        pollfd p{client, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        char buf[1024];
        ssize_t n = ::recv(client, buf, sizeof buf, 0);
        if (n <= 0) break;
        head.append(buf, static_cast<size_t>(n));
    }
    Answer answer = Reply(404, "<html><body>Not Found</body></html>");
    {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(head);
        if (!answers_.empty()) {
            answer = answers_.front();
            answers_.pop_front();
        }
    }
    // A stop during the stall closes the connection with nothing sent. The lock is already
    // released here, so Queue and Requests do not block meanwhile.
    if (answer.stall_ms != 0 && WaitForStop(answer.stall_ms)) return;
    size_t sent = 0;
    while (sent < answer.raw.size()) {
        // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a client that
        // hung up into an error instead of a SIGPIPE that would end the test process.
        ssize_t n = ::send(client, answer.raw.data() + sent, answer.raw.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
}

}  // namespace velmora::testing
