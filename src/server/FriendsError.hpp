#pragma once
// The server client's error, and the failure of one server call: a FriendsError, or what
// a lower layer reported unchanged (cancellation, the JSON decoder, the key library, the
// file system). None of them ever carries key material, signatures or bodies.
#include <cstdint>
#include <string>
#include <system_error>
#include <variant>

#include "crypto/CryptoError.hpp"
#include "fish/wire/JsonDecodeError.hpp"

namespace nappaw {

struct FriendsError {
    enum class Case { keychain, server, badKey, badPayload, notConfigured, transport };

    Case kind = Case::transport;
    std::int32_t keychainStatus = 0;  // keychain only
    int status = 0;                   // server only; 0 when the answer was not HTTP
    std::string code;                 // server only; "unknown" without an envelope

    static FriendsError keychain(std::int32_t status) { return {Case::keychain, status, 0, {}}; }
    static FriendsError server(int httpStatus, std::string errorCode) {
        return {Case::server, 0, httpStatus, std::move(errorCode)};
    }
    static FriendsError badKey() { return {Case::badKey, 0, 0, {}}; }
    static FriendsError badPayload() { return {Case::badPayload, 0, 0, {}}; }
    static FriendsError notConfigured() { return {Case::notConfigured, 0, 0, {}}; }
    static FriendsError transport() { return {Case::transport, 0, 0, {}}; }

    friend bool operator==(const FriendsError&, const FriendsError&) = default;
};

// A generic English description, for logs and for callers that need a text.
std::string describe(const FriendsError& error);

struct CancelledError {
    friend bool operator==(const CancelledError&, const CancelledError&) = default;
};

// The JSON encoder refused a body (text that is not UTF-8).
struct JsonEncodeError {
    std::string description;
    friend bool operator==(const JsonEncodeError&, const JsonEncodeError&) = default;
};

using ServerCallError = std::variant<FriendsError, CancelledError, JsonDecodeError, JsonEncodeError, CryptoError,
                                     std::error_code>;

std::string describe(const ServerCallError& error);

inline bool isCancellation(const ServerCallError& error) { return std::holds_alternative<CancelledError>(error); }
inline const FriendsError* friendsError(const ServerCallError& error) { return std::get_if<FriendsError>(&error); }

}  // namespace nappaw
