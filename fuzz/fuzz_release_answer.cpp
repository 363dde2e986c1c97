// The release service's answer: it decodes without throwing, and an answer that decodes
// keeps the record's promises (a non-empty trimmed version, https-only addresses, a
// normalised digest, a positive size). Its signature holds only when made by the key over
// the answer's own signed text: whatever the input carries never passes under a key it
// cannot know, and a signature made here passes until a signed field changes. The version
// compare and the package name take any text.
#include <array>
#include <cstdint>

#include "crypto/Base64.hpp"
#include "crypto/Ed25519.hpp"
#include "fuzz/FuzzCheck.hpp"
#include "updater/ReleaseRecord.hpp"

using namespace nappaw;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto bytes = fuzz::text(data, size);
    FUZZ_CHECK(compareVersions(bytes, bytes) == 0);
    const std::string name = installerFileName(bytes);
    FUZZ_CHECK(name.starts_with("Lumaro-") && name.ends_with(".deb") && name.find('/') == std::string::npos);
    if (const auto digest = normalizedSHA256(bytes)) FUZZ_CHECK(digest->size() == 64);

    const auto answer = decodeReleaseAnswer(bytes);
    if (!answer) return 0;
    // The signed text always starts with its tag line.
    FUZZ_CHECK(releaseSignedText(*answer).starts_with("lumaro-release-v1\n"));

    static const auto signer = [] {
        Bytes seed(32);
        for (std::size_t i = 0; i < seed.size(); ++i) seed[i] = static_cast<std::uint8_t>(0xA5 ^ (i * 13));
        return *Ed25519::PrivateKey::fromRaw(seed);
    }();
    static const auto publicKey = [] {
        std::array<std::uint8_t, 32> raw{};
        const Bytes bytes = signer.rawPublicKey();
        for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = bytes[i];
        return raw;
    }();
    FUZZ_CHECK(!releaseSignatureValid(*answer, publicKey));
    ReleaseAnswer signedAnswer = *answer;
    const auto signature = signer.sign(bytesOf(releaseSignedText(signedAnswer)));
    FUZZ_CHECK(signature.has_value());
    signedAnswer.signature = Base64::encodeUrl(*signature);
    FUZZ_CHECK(releaseSignatureValid(signedAnswer, publicKey));
    ReleaseAnswer changed = signedAnswer;
    changed.latestVersion = changed.latestVersion.value_or(std::string()) + "1";
    FUZZ_CHECK(releaseSignedText(changed) == releaseSignedText(signedAnswer) ||
               !releaseSignatureValid(changed, publicKey));
    if (!answer->latestVersion) return 0;
    const MacReleaseInfo info = releaseInfoFrom(*answer);
    if (info.downloadURL) FUZZ_CHECK(httpsAddress(*info.downloadURL).has_value());
    if (info.releaseNotesURL) FUZZ_CHECK(httpsAddress(*info.releaseNotesURL).has_value());
    if (info.sha256) FUZZ_CHECK(normalizedSHA256(*info.sha256) == info.sha256);
    if (info.sizeBytes) FUZZ_CHECK(*info.sizeBytes > 0);
    if (info.summary) FUZZ_CHECK(!info.summary->empty());
    return 0;
}
