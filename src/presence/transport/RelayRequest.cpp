/*
 * Builds signed requests for the relay and turns each exchange into either a 2xx body or a
 * ServerCallError. makeRequestWithBytes resolves the path, reads the time and signs; sendRequest
 * takes that result, failed or not, and reports it through the one completion. Neither changes the
 * client, so calls do not affect each other.
 */
#include "presence/transport/RelayRequest.hpp"

#include "crypto/Bytes.hpp"

namespace nappaw {

RelayResult<std::string> relayAnswerBody(std::expected<HttpResponse, HttpFailure> answer) {
    // Whatever the transport says (cancellation included) is one failure to the caller;
    // its own description goes nowhere.
    if (!answer) return std::unexpected(FriendsError::transport());
    // Both ends count as success: 200 and 299 return the body, while 300 falls through to a server
    // failure that keeps the status.
    if (answer->status >= 200 && answer->status <= 299) return std::move(answer->body);
    return std::unexpected(FriendsError::server(answer->status, relayErrorCode(answer->body)));
}

PresenceRelayClient::PresenceRelayClient(FriendsConfig config, PelkoAuthSigner signer, PresenceHTTPTransport transport,
                                         Clock now, RunLoop& runLoop)
    : config_(std::move(config)),
      signer_(std::move(signer)),
      transport_(transport),
      now_(std::move(now)),
      runLoop_(&runLoop) {}

std::optional<ServerURL> PresenceRelayClient::resolvedURL(std::string_view path) const {
    if (!config_.baseURL || !FriendsConfig::acceptsBaseURL(*config_.baseURL)) return std::nullopt;
    // The path replaces whatever path the base URL has; the signature covers `path` as
    // built, not the resolved URL.
    return config_.baseURL->resolving(path);
}

RelayResult<HttpRequest> PresenceRelayClient::makeRequestWithBytes(std::string_view method, std::string_view path,
                                                                   std::optional<std::string> bodyBytes) const {
    // Comes first, so without a usable URL the clock is not read and nothing is signed.
    const auto url = resolvedURL(path);
    if (!url) return std::unexpected(FriendsError::notConfigured());

    HttpRequest request;
    request.method = std::string(method);
    request.url = url->text();
    request.timeoutSeconds = requestTimeoutSeconds;
    // A redirect would carry the signature to another host, where it could be replayed.
    request.redirects = HttpRedirects::answer;
    // An empty body is treated as none: no Content-Type is sent and the signature covers zero
    // bytes.
    if (bodyBytes && bodyBytes->empty()) bodyBytes.reset();
    if (bodyBytes) request.headers.emplace_back("Content-Type", "application/json");

    const PresenceDate now = now_ ? now_() : PresenceDate::fromMillis(runLoop_->epochMillis());
    const std::int64_t timestamp = epochMilliseconds(now);
    // This view points into bodyBytes, so signing has to come before the body is moved into the
    // request.
    const std::string_view signedBody = bodyBytes ? std::string_view(*bodyBytes) : std::string_view{};
    auto authorization = signer_.authorizationHeader(method, path, timestamp, bytesOf(signedBody));
    if (!authorization) return std::unexpected(ServerCallError{authorization.error()});
    request.headers.emplace_back("Authorization", std::move(*authorization));
    request.body = std::move(bodyBytes);
    return request;
}

RelayCall PresenceRelayClient::sendRequest(RelayResult<HttpRequest> request, RelayCompletion<std::string> done) const {
    // Posted instead of called directly, so a build failure also reaches the caller through the
    // run loop. The returned RelayCall holds no task.
    if (!request) {
        runLoop_->post([error = std::move(request.error()), done = std::move(done)]() mutable {
            done(std::unexpected(std::move(error)));
        });
        return {};
    }
    auto task = transport_.data(std::move(*request), [done = std::move(done)](auto answer) {
        done(relayAnswerBody(std::move(answer)));
    });
    return RelayCall(std::move(task));
}

}  // namespace nappaw
