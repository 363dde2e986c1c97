/*
 * Signs and sends the calls to the friends server and decodes the answers. Most calls encode a
 * body and go through sendBytes, where buildRequest signs the exact bytes and exchangeResult turns
 * the transport's answer into a body or an error. spendFish and the avatar downloads hand their
 * requests to the session themselves, since they read the answer in their own way. A failure found
 * before sending is posted to the run loop instead of calling done directly. The callbacks capture
 * what they need and hold no pointer to the client.
 */
#include "server/FriendsClient.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "crypto/Base64.hpp"
#include "crypto/Sha256.hpp"
#include "fish/wire/StrictJson.hpp"
#include "server/SealedPayload.hpp"

namespace nappaw {

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

bool isSuccess(int status) { return status >= 200 && status <= 299; }

// The server's error envelope {"error": code}; anything else is "unknown".
std::string envelopeCode(std::string_view body) {
    auto parsed = wirejson::parse(body);
    // A body that is not JSON, such as an HTML error page from a proxy, is an ordinary case here;
    // the status is then all that tells one error from another.
    if (!parsed || !parsed->is_object()) return "unknown";
    auto it = parsed->find("error");
    if (it == parsed->end() || !it->is_string()) return "unknown";
    return it->get<std::string>();
}

// Cancelling is kept apart from a transport failure, so a caller can tell a call it stopped from a
// broken connection. A 204 without a body is a success holding an empty string; whether that is
// enough is up to the completion behind it.
ServerResult<std::string> exchangeResult(std::expected<HttpResponse, HttpFailure> answer) {
    if (!answer) {
        if (answer.error().kind == HttpFailure::Kind::cancelled) return std::unexpected(CancelledError{});
        return std::unexpected(FriendsError::transport());
    }
    if (isSuccess(answer->status)) return std::move(answer->body);
    return std::unexpected(FriendsError::server(answer->status, envelopeCode(answer->body)));
}

// J is json, which writes its keys sorted, or ordered_json, which keeps the order they were added
// in. By default dump throws on a string that is not valid UTF-8, and the catch turns that into an
// error value like the other failures here.
template <class J>
std::expected<std::string, JsonEncodeError> encode(const J& body) {
    try {
        return body.dump();
    } catch (const std::exception& error) {
        return std::unexpected(JsonEncodeError{error.what()});
    }
}

// Adapts a typed completion to the string completion sendBytes takes. An error passes through
// unchanged, a body is decoded as T, and a decoding failure becomes a ServerCallError, so done is
// called once on each path.
template <class T>
ServerCompletion<std::string> decodingInto(ServerCompletion<T> done) {
    return [done = std::move(done)](ServerResult<std::string> body) {
        if (!body) return done(std::unexpected(std::move(body.error())));
        auto value = decodeJson<T>(*body);
        if (!value) return done(std::unexpected(ServerCallError{std::move(value.error())}));
        done(std::move(*value));
    };
}

// Whole milliseconds toward zero, kept inside the 64-bit range.
std::int64_t truncatedMillis(double seconds) {
    // 1.9996 seconds gives 1999 here, while roundedMillis gives 2000.
    const double millis = std::trunc(seconds * 1000.0);
    if (!std::isfinite(millis)) return 0;
    // Casting a double outside the 64-bit range is undefined behaviour. 9.2e18 lies just under the
    // maximum of about 9.223e18, so the clamped value fits. NaN has to be caught before this,
    // because clamp would hand it on.
    constexpr double kLimit = 9.2e18;
    return static_cast<std::int64_t>(std::clamp(millis, -kLimit, kLimit));
}

// Nearest millisecond, with halves away from zero. The merge text uses this one and request
// signing uses truncatedMillis, so the two can differ by one for the same instant.
std::int64_t roundedMillis(double seconds) {
    const double millis = seconds * 1000.0;
    if (!std::isfinite(millis)) return 0;
    constexpr double kLimit = 9.2e18;
    return std::llround(std::clamp(millis, -kLimit, kLimit));
}

struct FriendList {
    std::vector<FriendProfile> friends;
};

void from_json(const json& j, FriendList& v) {
    const auto& friends = wirejson::require(j, "friends");
    // Looping over a JSON object would visit its values, so the type is checked first. An entry
    // that throws while decoding fails the whole list; none is skipped.
    if (!friends.is_array()) throw WireDecodeError("friends: expected array");
    v.friends.clear();
    v.friends.reserve(friends.size());
    for (const auto& entry : friends) v.friends.push_back(entry.get<FriendProfile>());
}

struct RegistrationAnswer {
    std::string id;
};

void from_json(const json& j, RegistrationAnswer& v) { v.id = wirejson::requireString(j, "id"); }

std::string hexDigest(const Sha256::Digest& digest) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(digest.size() * 2);
    for (auto byte : digest) {
        // High half first and in lower case, so the text compares directly with a ticket's sha256:
        // the byte 0xA5 becomes "a5".
        out += kHex[byte >> 4];
        out += kHex[byte & 0xF];
    }
    return out;
}

// Size and digest of a downloaded file against its ticket.
bool fileMatchesTicket(const std::filesystem::path& file, const AvatarDownloadTicket& ticket) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    // Comparing sizes first turns away a cut-off file without reading it. A negative count is
    // refused before the cast, which would make -1 a huge unsigned number.
    if (error || ticket.bytes < 0 || size != static_cast<std::uintmax_t>(ticket.bytes)) return false;
    std::FILE* handle = std::fopen(file.c_str(), "rb");
    if (!handle) return false;
    Sha256 hasher;
    // Hashing in pieces of 256 KiB keeps memory use the same however large the file is.
    std::vector<std::uint8_t> buffer(256 * 1024);
    bool ok = true;
    while (true) {
        const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), handle);
        if (n > 0) hasher.update(ByteView(buffer.data(), n));
        // A short read means the end of the file or an error, and ferror tells which; without it a
        // failed read would pass for a shorter file. A file of exactly 256 KiB takes a second read
        // that returns 0.
        if (n < buffer.size()) {
            ok = std::ferror(handle) == 0;
            break;
        }
    }
    std::fclose(handle);
    return ok && hexDigest(hasher.finalize()) == ticket.sha256;
}

// Moves the file into place, copying when the two lie on different file systems.
std::error_code moveFile(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::error_code error;
    std::filesystem::rename(from, to, error);
    // A rename cannot cross file systems, and only that error leads to the copy. Any other result,
    // success included, is returned as it is.
    if (!error || error != std::errc::cross_device_link) return error;
    error.clear();
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
    if (error) return error;
    // The copy is complete by now, so a failure to remove the source is not reported.
    std::filesystem::remove(from, error);
    return {};
}

}  // namespace

FriendsClient::FriendsClient(FriendsConfig config, PelkoAuthSigner signer, HttpTransport& session, RunLoop& runLoop,
                             Clock now)
    : config_(std::move(config)), signer_(std::move(signer)), session_(session), runLoop_(runLoop), now_(std::move(now)) {}

double FriendsClient::nowSeconds() const {
    // A clock given to the constructor wins over the run loop's, which lets a caller fix the time
    // that goes into signatures.
    if (now_) return now_();
    return static_cast<double>(runLoop_.epochMillis()) / 1000.0;
}

// Builds a signed request without sending it. The signature covers the method, the path, the time
// and the body, so all four must be final before the signer runs. The path is signed as passed in,
// query included, for example "/v1/inbox?after=5", and not as the resolved URL.
ServerResult<HttpRequest> FriendsClient::buildRequest(std::string_view method, std::string_view path,
                                                      std::optional<std::string> body) const {
    if (!config_.baseURL) return std::unexpected(FriendsError::notConfigured());
    const auto url = config_.baseURL->resolving(path);
    if (!url) return std::unexpected(FriendsError::notConfigured());

    HttpRequest request;
    request.method = std::string(method);
    request.url = url->text();
    request.timeoutSeconds = requestTimeoutSeconds;
    // A redirect would carry the signature to another host, where it could be replayed.
    request.redirects = HttpRedirects::answer;
    if (body && !body->empty()) {
        request.headers.emplace_back("Content-Type", "application/json");
    } else {
        // An empty string is treated as no body: no Content-Type goes out, and the signature
        // covers zero bytes.
        body.reset();
    }
    // The time is taken while building, so a request that is kept and sent later still carries the
    // old one.
    const std::int64_t timestamp = truncatedMillis(nowSeconds());
    const std::string_view signedBody = body ? std::string_view(*body) : std::string_view{};
    auto authorization = signer_.authorizationHeader(method, path, timestamp, bytesOf(signedBody));
    if (!authorization) return std::unexpected(authorization.error());
    request.headers.emplace_back("Authorization", std::move(*authorization));
    // signedBody is a view into body, so body may be moved only after the signer has run.
    request.body = std::move(body);
    return request;
}

// For callers that want the signed request itself. The address is checked before encoding, so an
// unconfigured client reports notConfigured even when the body could not be encoded either.
ServerResult<HttpRequest> FriendsClient::makeSignedRequest(std::string_view method, std::string_view path,
                                                           const json* body) const {
    if (!config_.baseURL || !config_.baseURL->resolving(path)) return std::unexpected(FriendsError::notConfigured());
    std::optional<std::string> bytes;
    if (body) {
        auto encoded = encode(*body);
        if (!encoded) return std::unexpected(encoded.error());
        bytes = std::move(*encoded);
    }
    return buildRequest(method, path, std::move(bytes));
}

void FriendsClient::postFailure(ServerCallError error, ServerCompletion<std::string> done) const {
    // Going through the run loop keeps done from running inside the caller's own call, before the
    // caller has stored the ServerCall it gets back. The lambda is mutable so that the error can
    // be moved out.
    runLoop_.post([error = std::move(error), done = std::move(done)]() mutable { done(std::unexpected(std::move(error))); });
}

// The common end of the signed calls. When the request cannot be built, the ServerCall returned is
// an empty one and done gets the error later; otherwise it wraps the running task, and done gets
// what exchangeResult makes of the answer.
ServerCall FriendsClient::sendBytes(std::string_view method, std::string_view path, std::optional<std::string> body,
                                    ServerCompletion<std::string> done) const {
    auto request = buildRequest(method, path, std::move(body));
    if (!request) {
        postFailure(std::move(request.error()), std::move(done));
        return {};
    }
    auto task = session_.send(std::move(*request), [done = std::move(done)](std::expected<HttpResponse, HttpFailure> answer) {
        done(exchangeResult(std::move(answer)));
    });
    return ServerCall(std::move(task));
}

ServerCall FriendsClient::send(std::string_view method, std::string_view path, ServerCompletion<std::string> done) const {
    return sendBytes(method, path, std::nullopt, std::move(done));
}

ServerCall FriendsClient::send(std::string_view method, std::string_view path, const json& body,
                               ServerCompletion<std::string> done) const {
    // Checked before encoding so that a missing address is reported ahead of a body that cannot be
    // encoded.
    if (!config_.baseURL) {
        postFailure(FriendsError::notConfigured(), std::move(done));
        return {};
    }
    auto encoded = encode(body);
    if (!encoded) {
        postFailure(encoded.error(), std::move(done));
        return {};
    }
    return sendBytes(method, path, std::move(*encoded), std::move(done));
}

// MARK: account and profile

ServerCall FriendsClient::registerIdentity(std::string_view nickname, std::string_view skin,
                                           std::optional<std::string> petName, ServerCompletion<std::string> done) const {
    // The body needs both public keys of the account identity, one for signing and one for the
    // box, so without an identity the call ends as badKey and nothing is sent.
    const auto* identity = signer_.accountIdentity();
    if (!identity) {
        postFailure(FriendsError::badKey(), [done](ServerResult<std::string> r) { done(std::move(r)); });
        return {};
    }
    ordered_json body;
    body["signKey"] = Base64::encodeUrl(identity->signing.rawPublicKey());
    body["boxKey"] = Base64::encodeUrl(identity->box.rawPublicKey());
    body["nickname"] = nickname;
    body["skin"] = skin;
    if (petName) body["petName"] = *petName;
    auto encoded = encode(body);
    if (!encoded) {
        postFailure(encoded.error(), [done](ServerResult<std::string> r) { done(std::move(r)); });
        return {};
    }
    return sendBytes("POST", "/v1/identities", std::move(*encoded), [done = std::move(done)](ServerResult<std::string> r) {
        if (!r) return done(std::unexpected(std::move(r.error())));
        auto answer = decodeJson<RegistrationAnswer>(*r);
        if (!answer) return done(std::unexpected(ServerCallError{std::move(answer.error())}));
        done(std::move(answer->id));
    });
}

ServerCall FriendsClient::fetchMe(ServerCompletion<MyProfile> done) const {
    return sendBytes("GET", "/v1/me", std::nullopt, decodingInto(std::move(done)));
}

// Only fields that are set go into the body; an unset one is absent, not null. With just the
// nickname "Mo" the body is {"nickname":"Mo"}.
ServerCall FriendsClient::updateProfile(const ProfileUpdate& update, ServerCompletion<MyProfile> done) const {
    // Starting from object() matters when no field is set: a default-built value is null and would
    // be sent as "null" instead of "{}".
    ordered_json body = ordered_json::object();
    if (update.nickname) body["nickname"] = *update.nickname;
    if (update.skin) body["skin"] = *update.skin;
    if (update.phoneToken) body["phoneToken"] = *update.phoneToken;
    if (update.watchToken) body["watchToken"] = *update.watchToken;
    if (update.quietUntil) body["quietUntil"] = *update.quietUntil;
    if (update.petName) body["petName"] = *update.petName;
    auto encoded = encode(body);
    if (!encoded) {
        postFailure(encoded.error(), decodingInto(std::move(done)));
        return {};
    }
    return sendBytes("PUT", "/v1/me", std::move(*encoded), decodingInto(std::move(done)));
}

// Two keys take part. The standalone key signs a text that names both key ids and the time, and
// that signature travels in the body, while the request around it is signed by the account's
// signer as usual.
ServerCall FriendsClient::mergeStandalone(const Ed25519::PrivateKey& standaloneKey,
                                          ServerCompletion<MergeStandaloneResponse> done) const {
    // Takes the raw result for the early failures and for the server's answer alike. It is moved
    // into exactly one of them, since each early failure returns at once.
    auto finish = [done = std::move(done)](ServerResult<std::string> r) {
        if (!r) return done(std::unexpected(std::move(r.error())));
        auto parsed = wirejson::parse(*r);
        if (!parsed) return done(std::unexpected(ServerCallError{parsed.error()}));
        try {
            done(MergeStandaloneResponse{wirejson::requireInt(*parsed, "merged")});
        } catch (const std::exception& error) {
            done(std::unexpected(ServerCallError{JsonDecodeError{error.what()}}));
        }
    };
    // Read once, because the signed text and the body must carry the same number.
    const std::int64_t ts = roundedMillis(nowSeconds());
    const std::string standaloneID = signingKeyID(standaloneKey.publicKey());
    // Four lines joined by newlines, with none at the end: the tag, the standalone id, the
    // signer's key id and the milliseconds. Whoever verifies the signature has to rebuild these
    // exact bytes, so a change in order, spelling or separators breaks it.
    const std::string text =
        "pelko-merge-standalone-v1\n" + standaloneID + "\n" + signer_.keyID() + "\n" + std::to_string(ts);
    auto signature = standaloneKey.sign(bytesOf(text));
    if (!signature) {
        postFailure(signature.error(), std::move(finish));
        return {};
    }
    ordered_json body;
    body["standaloneId"] = standaloneID;
    body["standaloneSignKey"] = Base64::encodeUrl(standaloneKey.rawPublicKey());
    body["ts"] = ts;
    body["signature"] = Base64::encodeUrl(*signature);
    auto encoded = encode(body);
    if (!encoded) {
        postFailure(encoded.error(), std::move(finish));
        return {};
    }
    return sendBytes("POST", "/v1/me/merge-standalone", std::move(*encoded), std::move(finish));
}

// MARK: friends, inbox and fish

ServerCall FriendsClient::fetchFriends(ServerCompletion<std::vector<FriendProfile>> done) const {
    // FriendList serves only to unwrap the "friends" key; the caller gets the plain vector.
    return sendBytes("GET", "/v1/friends", std::nullopt, [done = std::move(done)](ServerResult<std::string> r) {
        if (!r) return done(std::unexpected(std::move(r.error())));
        auto list = decodeJson<FriendList>(*r);
        if (!list) return done(std::unexpected(ServerCallError{std::move(list.error())}));
        done(std::move(list->friends));
    });
}

ServerCall FriendsClient::fetchInbox(std::int64_t after, ServerCompletion<InboxPage> done) const {
    return sendBytes("GET", "/v1/inbox?after=" + std::to_string(after), std::nullopt, decodingInto(std::move(done)));
}

ServerCall FriendsClient::acknowledgeInbox(std::int64_t upTo, ServerCompletion<void> done) const {
    ordered_json body;
    body["upTo"] = upTo;
    // dump is called without encode because the body holds just an integer, so there is no text
    // that could be invalid UTF-8. The body of the answer is ignored, and any 2xx status counts as
    // acknowledged.
    return sendBytes("POST", "/v1/inbox/ack", body.dump(), [done = std::move(done)](ServerResult<std::string> r) {
        if (!r) return done(std::unexpected(std::move(r.error())));
        done({});
    });
}

// Works locally and sends nothing. The account identity and the friend's id and box key give the
// shared key, which then opens the sealed payload together with the message's own kind and id. The
// first step that fails decides the error, starting with badKey when there is no identity.
ServerResult<InboxPayload> FriendsClient::openInboxMessage(const InboxMessage& message,
                                                           const FriendProfile& friendProfile) const {
    const auto* identity = signer_.accountIdentity();
    if (!identity) return std::unexpected(FriendsError::badKey());
    auto key = identity->sharedBoxKey(friendProfile.id, friendProfile.boxKey);
    if (!key) return std::unexpected(std::move(key.error()));
    return openSealedPayload(message.sealed, message.kind, message.id, *key);
}

ServerCall FriendsClient::fetchFishState(bool settle, ServerCompletion<FishStateResponse> done) const {
    return sendBytes("GET", settle ? "/v1/fish?settle=1" : "/v1/fish", std::nullopt, decodingInto(std::move(done)));
}

ServerCall FriendsClient::reportFish(std::vector<FishFact> facts, ServerCompletion<FishReportResponse> done) const {
    const json body = FishReportRequest{1, std::move(facts)};
    auto encoded = encode(body);
    if (!encoded) {
        postFailure(encoded.error(), decodingInto(std::move(done)));
        return {};
    }
    return sendBytes("POST", "/v1/fish/report", std::move(*encoded), decodingInto(std::move(done)));
}

// Reports a FishSpendOutcome instead of a ServerResult, so it repeats the steps of sendBytes. A
// missing address and every transport failure, cancelling included, come out as offline. Other
// failures to build the request come out as failed with a description, and an answer outside 2xx
// is left to fromErrorResponse, which gets the status and the body.
ServerCall FriendsClient::spendFish(std::string_view item, std::int64_t expect, std::string_view requestId,
                                    std::function<void(FishSpendOutcome)> done) const {
    const json body = FishSpendRequest{std::string(item), expect, std::string(requestId)};
    auto encoded = encode(body);
    ServerResult<HttpRequest> request = encoded ? buildRequest("POST", "/v1/fish/spend", std::move(*encoded))
                                                : ServerResult<HttpRequest>(std::unexpected(encoded.error()));
    // Placed after the encoding so that a missing address replaces an encoding error, and the
    // outcome is offline rather than failed.
    if (!config_.baseURL) request = std::unexpected(FriendsError::notConfigured());
    if (!request) {
        const auto* error = friendsError(request.error());
        FishSpendOutcome outcome = (error && error->kind == FriendsError::Case::notConfigured)
                                       ? FishSpendOutcome::offline()
                                       : FishSpendOutcome::failed(describe(request.error()));
        runLoop_.post([done = std::move(done), outcome = std::move(outcome)]() mutable { done(std::move(outcome)); });
        return {};
    }
    auto task = session_.send(std::move(*request), [done = std::move(done)](std::expected<HttpResponse, HttpFailure> answer) {
        if (!answer) return done(FishSpendOutcome::offline());
        if (isSuccess(answer->status)) {
            auto response = decodeJson<FishSpendResponse>(answer->body);
            // The server has already answered with success here, so this failure is about reading
            // the reply, not about a refused spend.
            if (!response) return done(FishSpendOutcome::failed("bad_payload"));
            return done(FishSpendOutcome::succeeded(std::move(*response)));
        }
        done(FishSpendOutcome::fromErrorResponse(answer->status, answer->body));
    });
    return ServerCall(std::move(task));
}

// MARK: avatar packs

ServerCall FriendsClient::requestAvatarDownloadTicket(std::string_view packID, std::string_view fileName,
                                                      ServerCompletion<AvatarDownloadTicket> done) const {
    // Checked ahead of the pack id, so an unconfigured client reports notConfigured even for a bad
    // id.
    if (!config_.baseURL) {
        postFailure(FriendsError::notConfigured(), decodingInto(std::move(done)));
        return {};
    }
    // The pack id comes from the server; it goes into the path only when it is a pack id.
    if (!isValidAvatarPackID(packID)) {
        postFailure(FriendsError::badPayload(), decodingInto(std::move(done)));
        return {};
    }
    ordered_json body;
    body["file"] = fileName;
    auto encoded = encode(body);
    if (!encoded) {
        postFailure(encoded.error(), decodingInto(std::move(done)));
        return {};
    }
    // A valid pack id holds only characters that percent-encoding leaves alone, so "pack_7" stays
    // "pack_7".
    const std::string path = "/v1/avatar/packs/" + percentEncodePathSegment(packID) + "/tickets";
    return sendBytes("POST", path, std::move(*encoded), decodingInto(std::move(done)));
}

// Does not go through buildRequest, so no Authorization header is sent and the ticket in the path
// is all that identifies the request. With no signature to keep from other hosts, redirects is
// left at its default. An unusable ticket gives badPayload.
ServerResult<HttpRequest> FriendsClient::downloadRequest(const AvatarDownloadTicket& ticket,
                                                         double timeoutSeconds) const {
    if (!config_.baseURL) return std::unexpected(FriendsError::notConfigured());
    if (!isUsableDownloadTicket(ticket.ticket)) return std::unexpected(FriendsError::badPayload());
    const auto url = config_.baseURL->resolving("/v1/avatar/download/" + percentEncodePathSegment(ticket.ticket));
    if (!url) return std::unexpected(FriendsError::notConfigured());
    HttpRequest request;
    request.method = "GET";
    request.url = url->text();
    request.timeoutSeconds = timeoutSeconds;
    return request;
}

// Holds the whole pack in memory and hands it over only when its size and digest match the ticket.
ServerCall FriendsClient::downloadAvatarPack(const AvatarDownloadTicket& ticket,
                                             ServerCompletion<std::string> done) const {
    auto request = downloadRequest(ticket, packDownloadTimeoutSeconds);
    if (!request) {
        postFailure(std::move(request.error()), std::move(done));
        return {};
    }
    // The ticket is copied into the callback, because the caller's reference may be gone by the
    // time the answer arrives.
    auto task = session_.send(std::move(*request), [ticket, done = std::move(done)](
                                                       std::expected<HttpResponse, HttpFailure> answer) {
        if (!answer) {
            if (answer.error().kind == HttpFailure::Kind::cancelled) return done(std::unexpected(CancelledError{}));
            return done(std::unexpected(FriendsError::transport()));
        }
        // The error body is not read; the code is fixed and only the status varies.
        if (!isSuccess(answer->status)) return done(std::unexpected(FriendsError::server(answer->status, "download_failed")));
        const bool sizeMatches = ticket.bytes >= 0 && answer->body.size() == static_cast<std::size_t>(ticket.bytes);
        // A wrong size settles the matter before anything is hashed.
        if (!sizeMatches || hexDigest(Sha256::hash(bytesOf(answer->body))) != ticket.sha256)
            return done(std::unexpected(FriendsError::badPayload()));
        done(std::move(answer->body));
    });
    return ServerCall(std::move(task));
}

// Downloads to a temporary file and touches the destination only after status, size and digest
// have passed, so a bad download leaves an old file as it was. Once the transport hands over the
// temporary file, this callback has to dispose of it: each failure path below discards it, and
// success moves it.
ServerCall FriendsClient::downloadAvatarPackToFile(const AvatarDownloadTicket& ticket,
                                                   std::filesystem::path destination,
                                                   ServerCompletion<void> done) const {
    auto request = downloadRequest(ticket, packFileDownloadTimeoutSeconds);
    if (!request) {
        // postFailure takes a string completion, so the error for this void one is posted by hand.
        runLoop_.post([error = std::move(request.error()), done = std::move(done)]() mutable {
            done(std::unexpected(std::move(error)));
        });
        return {};
    }
    auto task = session_.download(std::move(*request), [ticket, destination = std::move(destination),
                                                         done = std::move(done)](
                                                            std::expected<HttpDownload, HttpFailure> answer) {
        if (!answer) {
            if (answer.error().kind == HttpFailure::Kind::cancelled) return done(std::unexpected(CancelledError{}));
            return done(std::unexpected(FriendsError::transport()));
        }
        const auto temporary = answer->file;
        auto discard = [&temporary] {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
        };
        if (!isSuccess(answer->status)) {
            discard();
            return done(std::unexpected(FriendsError::server(answer->status, "download_failed")));
        }
        if (!fileMatchesTicket(temporary, ticket)) {
            discard();
            return done(std::unexpected(FriendsError::badPayload()));
        }
        // One error runs through the steps below, and each step runs only if those before it
        // succeeded. A bare file name has no parent directory to create.
        std::error_code error;
        if (destination.has_parent_path()) std::filesystem::create_directories(destination.parent_path(), error);
        // An old file is replaced; a missing one is no error.
        if (!error) std::filesystem::remove(destination, error);
        if (!error) error = moveFile(temporary, destination);
        if (error) {
            // A failed step can leave the temporary file where it was; discard ignores the case
            // where it is already gone.
            discard();
            return done(std::unexpected(ServerCallError{error}));
        }
        done({});
    });
    return ServerCall(std::move(task));
}

}  // namespace nappaw
