#pragma once
// The release service's answer and the rules that turn it into an offered release: strict
// decoding, the signature over the fields that say what to fetch, the per-field checks,
// the version compare, and the names and digests of the downloaded package.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "updater/MacUpdatePhase.hpp"

namespace nappaw {

// One release-check answer as received. Unknown keys are ignored.
struct ReleaseAnswer {
    std::string platform;
    bool configured = false;
    std::optional<std::string> latestVersion;
    std::optional<std::int64_t> build;
    std::optional<std::string> downloadUrl;
    std::optional<std::string> sha256;
    std::optional<std::int64_t> sizeBytes;
    std::optional<std::string> releaseNotesUrl;
    std::optional<std::string> summary;
    bool updateAvailable = false;
    bool forceUpdate = false;
    // Unpadded base64url Ed25519 signature over releaseSignedText().
    std::optional<std::string> signature;
};

// Longest answer body read: a release record is a few hundred bytes.
inline constexpr std::size_t kMaxReleaseAnswerBytes = 64 * 1024;

// Strict: a required key missing, null or of another type, an optional key of another type,
// or a body that is not one JSON object gives nothing.
std::optional<ReleaseAnswer> decodeReleaseAnswer(std::string_view body);

// The text the release service signs: "lumaro-release-v1", platform, latestVersion,
// downloadUrl, sha256 and sizeBytes as received (empty when absent), joined by "\n".
std::string releaseSignedText(const ReleaseAnswer& answer);
// True when the answer carries a signature by this raw 32-byte Ed25519 key over its text.
bool releaseSignatureValid(const ReleaseAnswer& answer, const std::array<std::uint8_t, 32>& publicKey);

// The release record of an answer whose version was accepted: https-only addresses, the
// normalised digest, a positive size, a trimmed non-empty summary.
MacReleaseInfo releaseInfoFrom(const ReleaseAnswer& answer);

// Trimmed and lower-cased; exactly 64 hexadecimal digits, else nothing.
std::optional<std::string> normalizedSHA256(std::string_view text);

// The first three numbers of a version text ("v1.2.3-beta" → 1, 2, 3; missing places 0).
std::array<std::int64_t, 3> versionComponents(std::string_view version);
// -1, 0 or +1 over the three numbers.
int compareVersions(std::string_view a, std::string_view b);

// The text as an https address (scheme in any case, a host, no blanks or control
// characters), else nothing.
std::optional<std::string> httpsAddress(std::string_view text);
// The path of an address, without its query and fragment.
std::string addressPath(std::string_view address);

// "Lumaro-" + the version without anything but ASCII letters, digits, ".", "_" and "-"
// ("latest" when nothing is left) + ".deb".
std::string installerFileName(std::string_view version);

// Whole percent of written over expected, halves away from zero, clamped to 0...100;
// nothing when no length was announced.
std::optional<int> progressPercent(std::int64_t written, std::int64_t expected);

// SHA-256 of a file as 64 lower-case hexadecimal digits, read 1 MiB at a time; nothing when
// it cannot be opened. A failing read ends the input there.
std::optional<std::string> fileSHA256Hex(const std::filesystem::path& file);

// The running version as the build names it: trimmed, "1.0.0" when empty.
std::string appVersionOrFallback(std::string_view version);

}  // namespace nappaw
