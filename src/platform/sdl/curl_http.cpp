/*
 * Performs an HTTP GET on a fresh libcurl handle per call and gathers the reply into the caller's
 * body, up to the request's limit. Get lends libcurl a Sink from its own stack; Keep fills it
 * piece by piece, and its full flag lets Get tell a deliberate stop from a real write error. The
 * global init in the constructor must have succeeded before a transfer, and the destructor undoes
 * it only then.
 */
#include "platform/sdl/curl_http.h"

#include <curl/curl.h>

#include <algorithm>

namespace velmora::platform {

namespace {

struct Sink {
    std::string* body;
    size_t limit;
    bool full = false;
};

// With a limit of 100 and 90 held, a piece of 30 adds 10 and returns 0, which ends the transfer
// with CURLE_WRITE_ERROR; a piece of exactly 10 returns 10, so a reply ending there finishes
// normally.
size_t Keep(char* data, size_t size, size_t count, void* user) {
    Sink* sink = static_cast<Sink*>(user);
    const size_t n = size * count;
    const size_t room = sink->limit - sink->body->size();
    sink->body->append(data, std::min(n, room));
    if (sink->body->size() < sink->limit) return n;
    // The reply is as long as it will be kept: the rest is not fetched.
    sink->full = true;
    return n == room ? n : 0;
}

}  // namespace

CurlHttp::CurlHttp() : CurlHttp(Limits{}) {}

CurlHttp::CurlHttp(const Limits& limits) : limits_(limits) { up_ = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }

CurlHttp::~CurlHttp() {
    if (up_) curl_global_cleanup();
}

bool CurlHttp::Get(const HttpRequest& request, HttpReply* reply) {
    if (!up_) return false;
    CURL* curl = curl_easy_init();
    if (curl == nullptr) return false;
    Sink sink{&reply->body, request.max_body};
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "Cache-Control: no-cache");
    headers = curl_slist_append(headers, "Pragma: no-cache");
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_USERAGENT, request.user_agent.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, limits_.connect_ms);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, limits_.total_ms);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Keep);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // libcurl does not copy the header list, so it is freed only after the transfer.
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    // Stays 0 when no response came; an HTTP error such as 404 still returns true.
    reply->status = status;
    // Stopping the transfer once the kept part was full is not a failure.
    return code == CURLE_OK || (code == CURLE_WRITE_ERROR && sink.full);
}

}  // namespace velmora::platform
