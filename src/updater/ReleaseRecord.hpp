#pragma once
// The release service's answer and the rules that turn it into an offered release: strict
// decoding, the signature over every field and the question asked, its freshness, the
// per-field checks,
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
    // When the service signed the answer, epoch milliseconds ("signedAt").
    std::optional<std::int64_t> signedAtMillis;
    // Unpadded base64url Ed25519 signature over releaseSignedText().
    std::optional<std::string> signature;
};

// Longest answer body read: a release record is a few hundred bytes.
inline constexpr std::size_t kMaxReleaseAnswerBytes = 64 * 1024;

// Strict: a required key missing, null or of another type, an optional key of another type,
// or a body that is not one JSON object gives nothing.
std::optional<ReleaseAnswer> decodeReleaseAnswer(std::string_view body);

// What a check asked: an answer is signed for this platform and this running version, so a
// genuine answer to another build's question does not count here.
struct ReleaseQuestion {
    std::string platform;
    std::string currentVersion;
};

// The text the release service signs: the line "lumaro-release-v2", then one line per item,
// in this order: platform and current (the question's), then the answer's signedAt,
// configured, updateAvailable, forceUpdate, latestVersion, build, downloadUrl, sha256,
// sizeBytes, releaseNotesUrl, summary. A line is the name, "=", and either "-" for an absent
// value or the value's byte length in decimal, ":" and its bytes as received (booleans
// "true"/"false", integers in decimal); every line ends in "\n". The counted lengths keep a
// value that holds a line break from passing for the next item.
std::string releaseSignedText(const ReleaseAnswer& answer, const ReleaseQuestion& question);
// True when the answer names the question's platform and carries a signature by this raw
// 32-byte Ed25519 key over its text, in unpadded base64url.
bool releaseSignatureValid(const ReleaseAnswer& answer, const ReleaseQuestion& question,
                           const std::array<std::uint8_t, 32>& publicKey);

// The service signs each answer as it sends it; an answer signed longer ago than this is a
// replay. Two days leave room for a cache on the way and a clock that is a day off.
inline constexpr std::int64_t kMaxReleaseAnswerAgeMillis = std::int64_t{48} * 60 * 60 * 1000;
// Nor does one count that was signed further ahead of this computer's clock than this.
inline constexpr std::int64_t kMaxReleaseAnswerLeadMillis = std::int64_t{24} * 60 * 60 * 1000;
// True when the answer says when it was signed and that lies within those limits of now.
bool releaseAnswerFresh(const ReleaseAnswer& answer, std::int64_t nowMillis);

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
