#pragma once
// The presence relay client's one seam to the network: each request goes out once and
// comes back as one answer or one failure. It sits over the platform's HttpTransport (the
// Qt backend in the app, the fake in tests).
#include <expected>
#include <functional>

#include "platform/HttpTransport.hpp"

namespace nappaw {

class PresenceHTTPTransport {
public:
    using Completion = std::function<void(std::expected<HttpResponse, HttpFailure>)>;

    explicit PresenceHTTPTransport(HttpTransport& session) : session_(&session) {}

    // Performs the request once; the completion runs once, on the main actor. The handle
    // cancels it (the completion then sees HttpFailure::Kind::cancelled).
    HttpTaskHandle data(HttpRequest request, Completion completion) const;

private:
    HttpTransport* session_;
};

}  // namespace nappaw
