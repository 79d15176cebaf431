// The HTTP client of the real backend, on libcurl: the proxy from the
// environment, no cache, redirects to http and https only, certificate and
// host checks on, connect and total time limits.
#pragma once
#include "platform/http.h"

namespace velmora::platform {

class CurlHttp : public HttpClient {
public:
    struct Limits {
        long connect_ms = 10000;
        long total_ms = 20000;
    };
    CurlHttp();
    explicit CurlHttp(const Limits& limits);
    ~CurlHttp() override;
    CurlHttp(const CurlHttp&) = delete;
    CurlHttp& operator=(const CurlHttp&) = delete;

    // True once libcurl is up.
    bool AttemptConnect() override { return up_; }
    bool Get(const HttpRequest& request, HttpReply* reply) override;

private:
    Limits limits_;
    bool up_ = false;
};

}  // namespace velmora::platform
