// The release service's answer: it decodes without throwing, and an answer that decodes
// keeps the record's promises (a non-empty trimmed version, https-only addresses, a
// normalised digest, a positive size). Its signed text reads back to exactly the question
// and the answer's fields, and a signature by the seeds' key counts only in its one
// spelling, for its one question and while nothing it covers changes. The version compare
// and the package name take any text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crypto/Base64.hpp"
#include "crypto/Bytes.hpp"
#include "crypto/Ed25519.hpp"
#include "fuzz/FuzzCheck.hpp"
#include "updater/ReleaseRecord.hpp"

using namespace nappaw;

namespace {

// The seeds' signing key: the Ed25519 key whose seed is 32 bytes of 0x4c. The seed
// signed_answer.json is signed with it for kQuestion.
std::array<std::uint8_t, 32> seedKey() {
    static const std::array<std::uint8_t, 32> key = [] {
        const auto secret = *Ed25519::PrivateKey::fromRaw(Bytes(32, 0x4c));
        std::array<std::uint8_t, 32> raw{};
        const Bytes pub = secret.rawPublicKey();
        std::copy(pub.begin(), pub.end(), raw.begin());
        return raw;
    }();
    return key;
}

const ReleaseQuestion kQuestion{.platform = "linux-deb", .currentVersion = "1.0.0"};

// Reads one "name=-" or "name=<length>:<bytes>" line of the signed text.
std::optional<std::string> item(std::string_view& text, std::string_view name) {
    FUZZ_CHECK(text.starts_with(name) && text.size() > name.size() && text[name.size()] == '=');
    text.remove_prefix(name.size() + 1);
    if (text.starts_with("-\n")) {
        text.remove_prefix(2);
        return std::nullopt;
    }
    const std::size_t colon = text.find(':');
    FUZZ_CHECK(colon != std::string_view::npos && colon > 0 && colon <= 20);
    std::size_t length = 0;
    for (char c : text.substr(0, colon)) {
        FUZZ_CHECK(c >= '0' && c <= '9');
        length = length * 10 + static_cast<std::size_t>(c - '0');
    }
    text.remove_prefix(colon + 1);
    FUZZ_CHECK(text.size() > length && text[length] == '\n');
    std::string value(text.substr(0, length));
    text.remove_prefix(length + 1);
    return value;
}

std::optional<std::string> numberText(const std::optional<std::int64_t>& value) {
    return value ? std::optional<std::string>(std::to_string(*value)) : std::nullopt;
}

std::optional<std::string> flagText(bool value) { return std::string(value ? "true" : "false"); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto bytes = fuzz::text(data, size);
    FUZZ_CHECK(compareVersions(bytes, bytes) == 0);
    const std::string name = installerFileName(bytes);
    FUZZ_CHECK(name.starts_with("Lumaro-") && name.ends_with(".deb") && name.find('/') == std::string::npos);
    if (const auto digest = normalizedSHA256(bytes)) FUZZ_CHECK(digest->size() == 64);

    const auto answer = decodeReleaseAnswer(bytes);
    if (!answer) return 0;

    // The signed text reads back to what it covers, item by item: no value can pass for
    // another's, and an absent value differs from an empty one.
    const std::string signedText = releaseSignedText(*answer, kQuestion);
    std::string_view rest = signedText;
    FUZZ_CHECK(rest.starts_with("lumaro-release-v2\n"));
    rest.remove_prefix(std::string_view("lumaro-release-v2\n").size());
    FUZZ_CHECK(item(rest, "platform") == kQuestion.platform);
    FUZZ_CHECK(item(rest, "current") == kQuestion.currentVersion);
    FUZZ_CHECK(item(rest, "signedAt") == numberText(answer->signedAtMillis));
    FUZZ_CHECK(item(rest, "configured") == flagText(answer->configured));
    FUZZ_CHECK(item(rest, "updateAvailable") == flagText(answer->updateAvailable));
    FUZZ_CHECK(item(rest, "forceUpdate") == flagText(answer->forceUpdate));
    FUZZ_CHECK(item(rest, "latestVersion") == answer->latestVersion);
    FUZZ_CHECK(item(rest, "build") == numberText(answer->build));
    FUZZ_CHECK(item(rest, "downloadUrl") == answer->downloadUrl);
    FUZZ_CHECK(item(rest, "sha256") == answer->sha256);
    FUZZ_CHECK(item(rest, "sizeBytes") == numberText(answer->sizeBytes));
    FUZZ_CHECK(item(rest, "releaseNotesUrl") == answer->releaseNotesUrl);
    FUZZ_CHECK(item(rest, "summary") == answer->summary);
    FUZZ_CHECK(rest.empty());

    // Freshness takes any signing time without overflowing.
    const bool fresh = releaseAnswerFresh(*answer, 1'765'000'000'000);
    if (fresh) FUZZ_CHECK(answer->signedAtMillis.has_value());

    if (releaseSignatureValid(*answer, kQuestion, seedKey())) {
        // One spelling of the signature, one question, and every covered field bound.
        FUZZ_CHECK(answer->platform == kQuestion.platform);
        const auto raw = Base64::decodeUrlUnpadded(*answer->signature);
        FUZZ_CHECK(raw.has_value() && Base64::encodeUrl(*raw) == *answer->signature);
        FUZZ_CHECK(!releaseSignatureValid(*answer, {.platform = "linux-deb", .currentVersion = "1.0.1"}, seedKey()));
        ReleaseAnswer changed = *answer;
        changed.summary = answer->summary.value_or("") + "!";
        FUZZ_CHECK(!releaseSignatureValid(changed, kQuestion, seedKey()));
        changed = *answer;
        changed.forceUpdate = !answer->forceUpdate;
        FUZZ_CHECK(!releaseSignatureValid(changed, kQuestion, seedKey()));
        changed = *answer;
        changed.releaseNotesUrl.reset();
        if (answer->releaseNotesUrl) FUZZ_CHECK(!releaseSignatureValid(changed, kQuestion, seedKey()));
    }

    if (!answer->latestVersion) return 0;
    const MacReleaseInfo info = releaseInfoFrom(*answer);
    if (info.downloadURL) FUZZ_CHECK(httpsAddress(*info.downloadURL).has_value());
    if (info.releaseNotesURL) FUZZ_CHECK(httpsAddress(*info.releaseNotesURL).has_value());
    if (info.sha256) FUZZ_CHECK(normalizedSHA256(*info.sha256) == info.sha256);
    if (info.sizeBytes) FUZZ_CHECK(*info.sizeBytes > 0);
    if (info.summary) FUZZ_CHECK(!info.summary->empty());
    return 0;
}
