#pragma once
// The signed REST client of the server: one call is one request, with no retry, cache or
// state beyond its four fields. Every completion runs once, on the main actor.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/RunLoop.hpp"
#include "fish/wire/FishSpendOutcome.hpp"
#include "fish/wire/FishWire.hpp"
#include "fish/wire/JsonDecodeError.hpp"
#include "platform/HttpTransport.hpp"
#include "server/AvatarDownloadTicket.hpp"
#include "server/FriendsConfig.hpp"
#include "server/FriendsError.hpp"
#include "server/FriendsModels.hpp"
#include "server/PelkoAuthSigner.hpp"

namespace nappaw {

template <class T>
using ServerResult = std::expected<T, ServerCallError>;
template <class T>
using ServerCompletion = std::function<void(ServerResult<T>)>;

// Cancels the call it came from: the call then ends with CancelledError (unless it had
// already ended). Copies share the call; dropping one does nothing.
class ServerCall {
public:
    ServerCall() = default;
    explicit ServerCall(HttpTaskHandle task) : task_(std::move(task)) {}
    void cancel() const { task_.cancel(); }

private:
    HttpTaskHandle task_;
};

class FriendsClient {
public:
    // Seconds since 1970 (the wall clock by default).
    using Clock = std::function<double()>;

    static constexpr double requestTimeoutSeconds = 15;
    static constexpr double packDownloadTimeoutSeconds = 60;
    static constexpr double packFileDownloadTimeoutSeconds = 300;

    FriendsClient(FriendsConfig config, PelkoAuthSigner signer, HttpTransport& session, RunLoop& runLoop,
                  Clock now = {});

    const FriendsConfig& config() const { return config_; }
    const PelkoAuthSigner& signer() const { return signer_; }

    // The signed request for a method and an absolute path with its query. Fails with
    // notConfigured (no base URL, or no URL forms), the encoder's or the signer's error.
    ServerResult<HttpRequest> makeSignedRequest(std::string_view method, std::string_view path,
                                                const nlohmann::json* body = nullptr) const;

    // Sends once; the body bytes of a 2xx answer, or the mapped failure.
    ServerCall send(std::string_view method, std::string_view path, ServerCompletion<std::string> done) const;
    ServerCall send(std::string_view method, std::string_view path, const nlohmann::json& body,
                    ServerCompletion<std::string> done) const;

    // Account and profile.
    struct ProfileUpdate {
        std::optional<std::string> nickname;
        std::optional<std::string> skin;
        std::optional<std::string> phoneToken;
        std::optional<std::string> watchToken;
        std::optional<std::int64_t> quietUntil;
        std::optional<std::string> petName;
        friend bool operator==(const ProfileUpdate&, const ProfileUpdate&) = default;
    };
    struct MergeStandaloneResponse {
        std::int64_t merged = 0;
        friend bool operator==(const MergeStandaloneResponse&, const MergeStandaloneResponse&) = default;
    };

    // Registration needs the account identity: a device-signed client fails with badKey.
    ServerCall registerIdentity(std::string_view nickname, std::string_view skin, std::optional<std::string> petName,
                                ServerCompletion<std::string> done) const;
    ServerCall fetchMe(ServerCompletion<MyProfile> done) const;
    ServerCall updateProfile(const ProfileUpdate& update, ServerCompletion<MyProfile> done) const;
    ServerCall mergeStandalone(const Ed25519::PrivateKey& standaloneKey,
                               ServerCompletion<MergeStandaloneResponse> done) const;

    // Friends, inbox and fish.
    ServerCall fetchFriends(ServerCompletion<std::vector<FriendProfile>> done) const;
    ServerCall fetchInbox(std::int64_t after, ServerCompletion<InboxPage> done) const;
    ServerCall acknowledgeInbox(std::int64_t upTo, ServerCompletion<void> done) const;
    // Local only. A device-signed client has no box key and fails with badKey.
    ServerResult<InboxPayload> openInboxMessage(const InboxMessage& message, const FriendProfile& friendProfile) const;
    ServerCall fetchFishState(bool settle, ServerCompletion<FishStateResponse> done) const;
    ServerCall reportFish(std::vector<FishFact> facts, ServerCompletion<FishReportResponse> done) const;
    // Never fails: every failure is an outcome.
    ServerCall spendFish(std::string_view item, std::int64_t expect, std::string_view requestId,
                         std::function<void(FishSpendOutcome)> done) const;

    // Avatar packs. The pack and order records belong to the custom avatar code, which
    // hands in its decoder.
    template <class T>
    using BodyDecoder = std::function<std::expected<T, JsonDecodeError>(std::string_view body)>;

    template <class T>
    ServerCall listAvatarPacks(BodyDecoder<T> decode, ServerCompletion<T> done) const {
        return send("GET", "/v1/avatar/packs", decoding(std::move(decode), std::move(done)));
    }
    template <class T>
    ServerCall listAvatarOrders(BodyDecoder<T> decode, ServerCompletion<T> done) const {
        return send("GET", "/v1/avatar/orders", decoding(std::move(decode), std::move(done)));
    }
    // The pack id must pass the pack id rule (badPayload otherwise, nothing sent).
    ServerCall requestAvatarDownloadTicket(std::string_view packID, std::string_view fileName,
                                           ServerCompletion<AvatarDownloadTicket> done) const;
    // Unsigned downloads by ticket. The bytes must match the ticket's size and SHA-256
    // (badPayload otherwise); a status outside 2xx is server(status, "download_failed").
    ServerCall downloadAvatarPack(const AvatarDownloadTicket& ticket, ServerCompletion<std::string> done) const;
    // Verified before it is moved to `destination` (folders made as needed, an old file
    // replaced); the temporary file never outlives the call.
    ServerCall downloadAvatarPackToFile(const AvatarDownloadTicket& ticket, std::filesystem::path destination,
                                        ServerCompletion<void> done) const;

private:
    template <class T>
    static ServerCompletion<std::string> decoding(BodyDecoder<T> decode, ServerCompletion<T> done) {
        return [decode = std::move(decode), done = std::move(done)](ServerResult<std::string> body) {
            if (!body) return done(std::unexpected(std::move(body.error())));
            auto value = decode(*body);
            if (!value) return done(std::unexpected(ServerCallError{std::move(value.error())}));
            done(std::move(*value));
        };
    }

    ServerCall sendBytes(std::string_view method, std::string_view path, std::optional<std::string> body,
                         ServerCompletion<std::string> done) const;
    ServerResult<HttpRequest> buildRequest(std::string_view method, std::string_view path,
                                           std::optional<std::string> body) const;
    ServerResult<HttpRequest> downloadRequest(const AvatarDownloadTicket& ticket, double timeoutSeconds) const;
    void postFailure(ServerCallError error, ServerCompletion<std::string> done) const;
    double nowSeconds() const;

    FriendsConfig config_;
    PelkoAuthSigner signer_;
    HttpTransport& session_;
    RunLoop& runLoop_;
    Clock now_;
};

}  // namespace nappaw
