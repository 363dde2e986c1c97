// The release service's answer: it decodes without throwing, and an answer that decodes
// keeps the record's promises (a non-empty trimmed version, https-only addresses, a
// normalised digest, a positive size). The version compare and the package name take any
// text.
#include <cstdint>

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
    if (!answer->latestVersion) return 0;
    const MacReleaseInfo info = releaseInfoFrom(*answer);
    if (info.downloadURL) FUZZ_CHECK(httpsAddress(*info.downloadURL).has_value());
    if (info.releaseNotesURL) FUZZ_CHECK(httpsAddress(*info.releaseNotesURL).has_value());
    if (info.sha256) FUZZ_CHECK(normalizedSHA256(*info.sha256) == info.sha256);
    if (info.sizeBytes) FUZZ_CHECK(*info.sizeBytes > 0);
    if (info.summary) FUZZ_CHECK(!info.summary->empty());
    return 0;
}
