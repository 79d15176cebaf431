// The HTTP client as the update check uses it: a connection attempt, then one
// GET whose reply is the first bytes of the body, whatever the status (an
// error page is a reply too). The backend supplies the client (libcurl on the
// real one, a script on the test one); these calls are what the engine sees.
#pragma once
#include <cstddef>
#include <string>

#include "base/types.h"

namespace velmora::platform {

struct HttpRequest {
    std::string url;
    std::string user_agent;
    size_t max_body = 0;  // bytes of the body kept; the rest is not read
};

struct HttpReply {
    long status = 0;   // the HTTP status, 0 when none came
    std::string body;  // at most max_body bytes
};

class HttpClient {
public:
    virtual ~HttpClient() = default;
    // Whether a connection can be attempted at all.
    virtual bool AttemptConnect() = 0;
    // False when no reply came (no connection, a time limit passed, a
    // refused redirect...).
    virtual bool Get(const HttpRequest& request, HttpReply* reply) = 0;
};

// 1 when the backend has a client that can attempt a connection.
bool InternetAttemptConnect();
// The reply to a GET of `url`, its body cut to `max_body` bytes; false when
// there is no client or no reply came.
bool HttpGet(const std::string& url, const std::string& user_agent, size_t max_body, HttpReply* reply);

}  // namespace velmora::platform
