/*
 * Turns the bytes of a release-check answer into the release the updater can offer, and names,
 * measures and digests the downloaded package. An answer passes through decoding, the signature
 * check and the freshness check before releaseInfoFrom cleans its fields. These steps do not call
 * one another: releaseInfoFrom looks at neither signature nor time, so the caller has to keep the
 * order and stop at the first refusal. The functions share no state, and a refused input comes
 * back as an empty optional or false.
 */
#include "updater/ReleaseRecord.hpp"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/JsonFields.hpp"
#include "base/JsonRead.hpp"
#include "base/Text.hpp"
#include "crypto/Base64.hpp"
#include "crypto/Bytes.hpp"
#include "crypto/Ed25519.hpp"
#include "crypto/Sha256.hpp"

namespace nappaw {
namespace {

// First line of the signed text. It has to match the signing side byte for byte, or signatures
// stop verifying.
constexpr std::string_view kSignedTextTag = "lumaro-release-v2";
constexpr std::string_view kFallbackAppVersion = "1.0.0";
// The digest reads this much at a time, so a large package never sits in memory whole.
constexpr std::size_t kDigestChunkBytes = 1 << 20;

// ASCII only and independent of the locale, unlike std::tolower; other bytes pass unchanged.
char lowerASCII(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Upper case is refused, so normalizedSHA256 lowers the text before asking.
bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// High half of the byte first: 0x0A gives "0a". The lower-case digits match what normalizedSHA256
// returns, so the two digests can be compared as text.
std::string hexOf(const Sha256::Digest& digest) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(digest.size() * 2);
    for (std::uint8_t b : digest) {
        out.push_back(kHex[b >> 4]);
        out.push_back(kHex[b & 0xF]);
    }
    return out;
}

// Empty pieces are dropped: "1..2" split at "." gives "1" and "2". The loop runs one step past the
// end so that the last piece is closed like the others. The pieces are views into the text, which
// has to outlive them.
std::vector<std::string_view> split(std::string_view text, std::string_view separators) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || separators.find(text[i]) != std::string_view::npos) {
            if (i > start) pieces.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return pieces;
}

std::optional<std::int64_t> decimal(std::string_view piece) {
    if (piece.empty()) return std::nullopt;
    std::int64_t value = 0;
    for (char c : piece) {
        if (c < '0' || c > '9') return std::nullopt;
        const int digit = c - '0';
        // Tests before multiplying, because signed overflow is undefined. With value
        // 922337203685477580 the digit 7 still fits and gives the largest 64-bit number; the digit
        // 8 lowers the bound to 922337203685477579 and is refused.
        if (value > (std::numeric_limits<std::int64_t>::max() - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

}  // namespace

std::optional<ReleaseAnswer> decodeReleaseAnswer(std::string_view body) {
    // Checked before parsing, so an oversized body costs no parser work.
    if (body.size() > kMaxReleaseAnswerBytes) return std::nullopt;
    const auto json = parseJsonBounded(body);
    if (!json || !json->is_object()) return std::nullopt;
    JsonFields f(*json, "release answer");
    ReleaseAnswer a;
    a.platform = f.string("platform");
    a.configured = f.boolean("configured");
    a.latestVersion = f.optString("latestVersion");
    a.build = f.optInteger("build");
    a.downloadUrl = f.optString("downloadUrl");
    a.sha256 = f.optString("sha256");
    a.sizeBytes = f.optInteger("sizeBytes");
    a.releaseNotesUrl = f.optString("releaseNotesUrl");
    a.summary = f.optString("summary");
    a.updateAvailable = f.boolean("updateAvailable");
    a.forceUpdate = f.boolean("forceUpdate");
    a.signedAtMillis = f.optInteger("signedAt");
    a.signature = f.optString("signature");
    // Asked once after the last field, so a partly filled answer is not returned.
    if (!f.ok()) return std::nullopt;
    return a;
}

// For latestVersion "1.2.0" the line is "latestVersion=5:1.2.0", for an empty text
// "latestVersion=0:" and for an absent one "latestVersion=-", so empty and absent sign
// differently.
std::string releaseSignedText(const ReleaseAnswer& a, const ReleaseQuestion& question) {
    std::string text(kSignedTextTag);
    text.push_back('\n');
    const auto item = [&text](std::string_view name, const std::optional<std::string_view>& value) {
        text.append(name);
        text.push_back('=');
        if (value) {
            text.append(std::to_string(value->size()));
            text.push_back(':');
            text.append(*value);
        } else {
            text.push_back('-');
        }
        text.push_back('\n');
    };
    const auto textOf = [](const std::optional<std::string>& value) {
        return value ? std::optional<std::string_view>(*value) : std::nullopt;
    };
    const auto flag = [](bool value) { return std::optional<std::string_view>(value ? "true" : "false"); };
    const auto number = [](const std::optional<std::int64_t>& value) {
        return value ? std::optional<std::string>(std::to_string(*value)) : std::nullopt;
    };
    item("platform", question.platform);
    item("current", question.currentVersion);
    // The string made by number() lives until the end of this statement, long enough for the view
    // that textOf takes of it. Keeping that view in a variable for a later statement would leave
    // it dangling.
    item("signedAt", textOf(number(a.signedAtMillis)));
    item("configured", flag(a.configured));
    item("updateAvailable", flag(a.updateAvailable));
    item("forceUpdate", flag(a.forceUpdate));
    item("latestVersion", textOf(a.latestVersion));
    item("build", textOf(number(a.build)));
    item("downloadUrl", textOf(a.downloadUrl));
    item("sha256", textOf(a.sha256));
    item("sizeBytes", textOf(number(a.sizeBytes)));
    item("releaseNotesUrl", textOf(a.releaseNotesUrl));
    item("summary", textOf(a.summary));
    return text;
}

bool releaseSignatureValid(const ReleaseAnswer& answer, const ReleaseQuestion& question,
                           const std::array<std::uint8_t, 32>& publicKey) {
    // The signed text carries the question's platform, not the answer's, so this comparison is
    // what ties the answer's own field to the signature.
    if (answer.platform != question.platform) return false;
    if (!answer.signature || answer.signature->empty()) return false;
    // Unpadded base64url only: the signature is one canonical text.
    const auto signature = Base64::decodeUrlUnpadded(*answer.signature);
    if (!signature || signature->size() != Ed25519::signatureLength) return false;
    const auto key = Ed25519::PublicKey::fromRaw(ByteView(publicKey.data(), publicKey.size()));
    if (!key) return false;
    // Built from the fields as received. Trimmed or normalised values would give another text and
    // fail the check.
    const std::string text = releaseSignedText(answer, question);
    return key->verify(*signature, bytesOf(text));
}

// Both limits are included: an answer counts from 172,800,000 ms before now to 86,400,000 ms after
// it.
bool releaseAnswerFresh(const ReleaseAnswer& answer, std::int64_t nowMillis) {
    if (!answer.signedAtMillis) return false;
    // The bounds come from this computer's clock, far from either end of the range; the
    // answer's time is only compared with them.
    return *answer.signedAtMillis >= nowMillis - kMaxReleaseAnswerAgeMillis &&
           *answer.signedAtMillis <= nowMillis + kMaxReleaseAnswerLeadMillis;
}

// A field that fails its check is left out and does not reject the record, so the result can lack
// an address or a digest. An absent version gives an empty latestVersion, which is why the version
// has to be accepted first.
MacReleaseInfo releaseInfoFrom(const ReleaseAnswer& a) {
    MacReleaseInfo info;
    info.latestVersion = trimWhitespace(a.latestVersion ? *a.latestVersion : std::string());
    info.build = a.build;
    if (a.downloadUrl) info.downloadURL = httpsAddress(*a.downloadUrl);
    if (a.sha256) info.sha256 = normalizedSHA256(*a.sha256);
    if (a.sizeBytes && *a.sizeBytes > 0) info.sizeBytes = a.sizeBytes;
    if (a.releaseNotesUrl) info.releaseNotesURL = httpsAddress(*a.releaseNotesUrl);
    if (a.summary) {
        std::string summary = trimWhitespace(*a.summary);
        if (!summary.empty()) info.summary = std::move(summary);
    }
    info.forceUpdate = a.forceUpdate;
    return info;
}

std::optional<std::string> normalizedSHA256(std::string_view text) {
    std::string digest = trimWhitespace(text);
    for (char& c : digest) c = lowerASCII(c);
    if (digest.size() != 64) return std::nullopt;
    for (char c : digest)
        if (!isHexDigit(c)) return std::nullopt;
    return digest;
}

// A piece that is not a number, or is too large for one, is skipped without taking a place:
// "V2.x.5+7" loses the "V" and "+7", then "x", and gives 2, 5, 0. Pieces after the third number
// are ignored.
std::array<std::int64_t, 3> versionComponents(std::string_view version) {
    std::string text = trimWhitespace(version);
    std::string_view v = text;
    if (!v.empty() && (v.front() == 'v' || v.front() == 'V')) v.remove_prefix(1);
    const auto parts = split(v, "-+");
    if (!parts.empty()) v = parts.front();
    std::array<std::int64_t, 3> out{0, 0, 0};
    std::size_t filled = 0;
    for (std::string_view piece : split(v, ".")) {
        if (filled == out.size()) break;
        if (const auto n = decimal(piece)) out[filled++] = *n;
    }
    return out;
}

// Compares numbers, not text: "1.10.0" is above "1.9.0" because 10 > 9 in the second place.
// Suffixes do not count, so "1.2.0-beta" and "1.2" are equal.
int compareVersions(std::string_view a, std::string_view b) {
    const auto x = versionComponents(a);
    const auto y = versionComponents(b);
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (x[i] < y[i]) return -1;
        if (x[i] > y[i]) return 1;
    }
    return 0;
}

std::optional<std::string> httpsAddress(std::string_view text) {
    constexpr std::string_view kScheme = "https://";
    if (text.size() <= kScheme.size()) return std::nullopt;
    for (std::size_t i = 0; i < kScheme.size(); ++i)
        if (lowerASCII(text[i]) != kScheme[i]) return std::nullopt;
    // A backslash is refused because some URL parsers read it as "/", which would end the host at
    // another place than below.
    for (unsigned char c : text)
        if (c <= 0x20 || c == 0x7F || c == '\\') return std::nullopt;
    const std::string_view rest = text.substr(kScheme.size());
    const std::size_t hostEnd = rest.find_first_of("/?#");
    const std::string_view authority = rest.substr(0, hostEnd);
    // The host follows the last "@": in "user@host:8443" it is "host:8443". An authority such as
    // ":443" is a port without a host and is refused.
    const std::size_t at = authority.rfind('@');
    const std::string_view host = at == std::string_view::npos ? authority : authority.substr(at + 1);
    if (host.empty() || host.front() == ':') return std::nullopt;
    return std::string(text);
}

std::string addressPath(std::string_view address) {
    std::string_view rest = address;
    if (const std::size_t scheme = rest.find("://"); scheme != std::string_view::npos) {
        rest.remove_prefix(scheme + 3);
        const std::size_t slash = rest.find_first_of("/?#");
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    }
    const std::size_t end = rest.find_first_of("?#");
    return std::string(rest.substr(0, end));
}

// Separators are dropped, so the result stays a single file name: "1.2/../3" gives
// "Lumaro-1.2..3.deb".
std::string installerFileName(std::string_view version) {
    std::string kept;
    for (char c : version) {
        const bool ok = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' ||
                        c == '_' || c == '-';
        if (ok) kept.push_back(c);
    }
    if (kept.empty()) kept = "latest";
    return "Lumaro-" + kept + ".deb";
}

std::optional<int> progressPercent(std::int64_t written, std::int64_t expected) {
    if (expected <= 0) return std::nullopt;
    // 1 of 3 gives 33, and 995 of 1000 rounds 99.5 up to 100, so 100 can appear before the last
    // byte. The limits are applied before the cast because converting a double outside the range
    // of int is undefined.
    const double percent = std::round(static_cast<double>(written) / static_cast<double>(expected) * 100.0);
    if (!(percent > 0)) return 0;
    if (percent > 100) return 100;
    return static_cast<int>(percent);
}

std::optional<std::string> fileSHA256Hex(const std::filesystem::path& file) {
    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (!in) return std::nullopt;
    Sha256 hasher;
    std::vector<std::uint8_t> chunk(kDigestChunkBytes);
    while (true) {
        const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), in);
        // An empty file ends here at once and gives the digest of no bytes.
        if (n == 0) break;
        hasher.update(ByteView(chunk.data(), n));
        // fread returns less than asked at the end of the file or on an error, so a short chunk is
        // the last one.
        if (n < chunk.size()) break;
    }
    std::fclose(in);
    return hexOf(hasher.finalize());
}

std::string appVersionOrFallback(std::string_view version) {
    std::string trimmed = trimWhitespace(version);
    return trimmed.empty() ? std::string(kFallbackAppVersion) : trimmed;
}

}  // namespace nappaw
