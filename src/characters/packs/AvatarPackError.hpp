/*
 * Models a pack failure as one value that holds exactly one of ten small structs, each with the
 * data its failure needs. The converting constructor accepts whatever can build the variant, but
 * excludes AvatarPackError itself so that it does not take the place of the copy and move
 * constructors. Declaring it also removes the default constructor, so an error has to be created
 * from a specific case. Callers branch with as<T>() or visit value(), and describe() gives the
 * text for logs.
 */
#pragma once
// Every failure of the pack checks: manifest validation, digesting and verifying archives.
// The cases carry no message text of their own; callers decide what to show.
#include <concepts>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <iosfwd>
#include <string>
#include <variant>

namespace nappaw {

class AvatarPackError {
public:
    struct InvalidPackID {
        std::string packId;
        // Each case defines its own equality because comparing two whole errors ends in comparing
        // the cases they hold.
        friend bool operator==(const InvalidPackID&, const InvalidPackID&) = default;
    };
    struct BadVersion {
        std::int64_t version = 0;
        friend bool operator==(const BadVersion&, const BadVersion&) = default;
    };
    struct UnsupportedPlatform {
        std::string platform;
        friend bool operator==(const UnsupportedPlatform&, const UnsupportedPlatform&) = default;
    };
    struct DuplicatePlatform {
        std::string platform;
        friend bool operator==(const DuplicatePlatform&, const DuplicatePlatform&) = default;
    };
    struct BadFileName {
        std::string platform;
        std::string name;
        friend bool operator==(const BadFileName&, const BadFileName&) = default;
    };
    struct BadBytes {
        std::string name;
        friend bool operator==(const BadBytes&, const BadBytes&) = default;
    };
    struct BadSHA256 {
        std::string name;
        friend bool operator==(const BadSHA256&, const BadSHA256&) = default;
    };
    struct Unreadable {
        std::string path;
        friend bool operator==(const Unreadable&, const Unreadable&) = default;
    };
    struct SizeMismatch {
        std::int64_t expected = 0;
        std::int64_t actual = 0;
        friend bool operator==(const SizeMismatch&, const SizeMismatch&) = default;
    };
    struct HashMismatch {
        std::string expected;
        std::string actual;
        friend bool operator==(const HashMismatch&, const HashMismatch&) = default;
    };

    using Case = std::variant<InvalidPackID, BadVersion, UnsupportedPlatform, DuplicatePlatform, BadFileName, BadBytes,
                              BadSHA256, Unreadable, SizeMismatch, HashMismatch>;

    // Implicit from any one case: `return std::unexpected(AvatarPackError::BadBytes{name});`
    template <class T>
    requires(!std::same_as<std::remove_cvref_t<T>, AvatarPackError> && std::constructible_from<Case, T>)
        AvatarPackError(T&& value)
        : value_(std::forward<T>(value)) {}  // NOLINT: implicit by design

    const Case& value() const { return value_; }
    template <class T>
    const T* as() const {
        // Null when another case is held. Otherwise it points into this object, so it must not be
        // used after the error is destroyed or assigned to.
        return std::get_if<T>(&value_);
    }

    // Equal only when both hold the same case with equal fields: BadBytes{"a"} and BadSHA256{"a"}
    // differ although their names match.
    friend bool operator==(const AvatarPackError&, const AvatarPackError&) = default;

private:
    Case value_;
};

// For logs and test output, never for the user: "sizeMismatch(expected: 10, actual: 11)".
std::string describe(const AvatarPackError& error);
// Only a reference to the stream is needed here, so <iosfwd> is enough for the header. The
// definition includes <ostream>.
std::ostream& operator<<(std::ostream& out, const AvatarPackError& error);

}  // namespace nappaw
