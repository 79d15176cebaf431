/*
 * Forwards connection attempts and GET requests to the backend's HTTP client, answering false when
 * there is no backend or no client.
 */
#include "platform/http.h"

#include "platform/backend.h"

namespace velmora::platform {

bool InternetAttemptConnect() {
    HttpClient* client = HasBackend() ? CurrentBackend().Http() : nullptr;
    return client != nullptr && client->AttemptConnect();
}

bool HttpGet(const std::string& url, const std::string& user_agent, size_t max_body, HttpReply* reply) {
    HttpClient* client = HasBackend() ? CurrentBackend().Http() : nullptr;
    // Checked before the reply is cleared, so a call without a client leaves the caller's reply as
    // it was.
    if (client == nullptr || reply == nullptr) return false;
    *reply = HttpReply{};
    HttpRequest request{url, user_agent, max_body};
    if (!client->Get(request, reply)) return false;
    // Whatever the client kept, the caller's room is not passed.
    if (reply->body.size() > max_body) reply->body.resize(max_body);
    return true;
}

}  // namespace velmora::platform
