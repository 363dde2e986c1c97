/*
 * Forwards each request and its completion, both moved, to the HttpTransport given at
 * construction.
 */
#include "presence/transport/PresenceHTTPTransport.hpp"

#include <utility>

namespace nappaw {

HttpTaskHandle PresenceHTTPTransport::data(HttpRequest request, Completion completion) const {
    return session_->send(std::move(request), std::move(completion));
}

}  // namespace nappaw
