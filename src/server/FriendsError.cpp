/*
 * Turns the failure of a server call into English text. The variant overload visits the
 * alternative held and passes a FriendsError on to the other overload, which words it by kind.
 */
#include "server/FriendsError.hpp"

namespace nappaw {

std::string describe(const FriendsError& error) {
    switch (error.kind) {
        case FriendsError::Case::keychain:
            return "keyring operation failed (status " + std::to_string(error.keychainStatus) + ")";
        case FriendsError::Case::server:
            return "server answered " + std::to_string(error.status) + " (" + error.code + ")";
        case FriendsError::Case::badKey:
            return "a key could not be read";
        case FriendsError::Case::badPayload:
            return "a payload could not be read";
        case FriendsError::Case::notConfigured:
            return "the server is not configured";
        case FriendsError::Case::transport:
            return "the request failed in the network";
    }
    // Reached only if kind holds a value outside the enumeration, since each named case returns
    // above.
    return "server client error";
}

std::string describe(const ServerCallError& error) {
    // std::visit needs a match for each alternative, so a type added to ServerCallError needs an
    // operator here too.
    struct Visitor {
        // The exact FriendsError overload wins here; converting back to ServerCallError would
        // recurse without end.
        std::string operator()(const FriendsError& e) const { return describe(e); }
        std::string operator()(const CancelledError&) const { return "cancelled"; }
        std::string operator()(const JsonDecodeError& e) const { return "undecodable answer: " + e.description; }
        std::string operator()(const JsonEncodeError& e) const { return "unencodable body: " + e.description; }
        std::string operator()(const CryptoError& e) const { return std::string(nappaw::describe(e)); }
        std::string operator()(const std::error_code& e) const { return "file error: " + e.message(); }
    };
    return std::visit(Visitor{}, error);
}

}  // namespace nappaw
