/*
 * Turns a pack error into one line of text, made of the case's name and its fields in parentheses.
 * describe() visits the stored variant, and the stream operator prints what it returns.
 */
#include "characters/packs/AvatarPackError.hpp"

#include <ostream>

#include "characters/packs/ErrorText.hpp"

namespace nappaw {

std::string describe(const AvatarPackError& error) {
    // Needs one overload for each alternative of AvatarPackError::Case, and std::visit does not
    // compile if one is missing. Text fields go through errorTextName, while numbers are printed
    // with std::to_string, so a version of -3 gives "badVersion(-3)".
    struct Describer {
        std::string operator()(const AvatarPackError::InvalidPackID& e) const {
            return "invalidPackID(" + errorTextName(e.packId) + ")";
        }
        std::string operator()(const AvatarPackError::BadVersion& e) const {
            return "badVersion(" + std::to_string(e.version) + ")";
        }
        std::string operator()(const AvatarPackError::UnsupportedPlatform& e) const {
            return "unsupportedPlatform(" + errorTextName(e.platform) + ")";
        }
        std::string operator()(const AvatarPackError::DuplicatePlatform& e) const {
            return "duplicatePlatform(" + errorTextName(e.platform) + ")";
        }
        std::string operator()(const AvatarPackError::BadFileName& e) const {
            return "badFileName(platform: " + errorTextName(e.platform) + ", name: " + errorTextName(e.name) + ")";
        }
        // Only the name is available here: BadBytes and BadSHA256 do not carry the value that was
        // refused.
        std::string operator()(const AvatarPackError::BadBytes& e) const {
            return "badBytes(" + errorTextName(e.name) + ")";
        }
        std::string operator()(const AvatarPackError::BadSHA256& e) const {
            return "badSHA256(" + errorTextName(e.name) + ")";
        }
        std::string operator()(const AvatarPackError::Unreadable& e) const {
            return "unreadable(" + errorTextName(e.path) + ")";
        }
        std::string operator()(const AvatarPackError::SizeMismatch& e) const {
            return "sizeMismatch(expected: " + std::to_string(e.expected) + ", actual: " + std::to_string(e.actual) +
                   ")";
        }
        std::string operator()(const AvatarPackError::HashMismatch& e) const {
            return "hashMismatch(expected: " + errorTextName(e.expected) + ", actual: " + errorTextName(e.actual) + ")";
        }
    };
    // The visitor has no state, so a temporary is enough.
    return std::visit(Describer{}, error.value());
}

std::ostream& operator<<(std::ostream& out, const AvatarPackError& error) { return out << describe(error); }

}  // namespace nappaw
