#pragma once
// Shared by the updater's tests: signed release answers made with a key of the test's own,
// a recording package transfer the test answers by hand, and private folders.
#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/RunLoop.hpp"
#include "crypto/Base64.hpp"
#include "crypto/Bytes.hpp"
#include "crypto/Ed25519.hpp"
#include "crypto/Sha256.hpp"
#include "updater/InstallerTransfer.hpp"
#include "updater/ReleaseRecord.hpp"

namespace nappaw::testing {

inline std::string hexDigest(std::string_view content) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : Sha256::hash(bytesOf(content))) {
        out.push_back(kHex[b >> 4]);
        out.push_back(kHex[b & 0xF]);
    }
    return out;
}

// What the tests' checks ask: this platform, running 1.0.0.
inline const ReleaseQuestion kAsked{.platform = "linux-deb", .currentVersion = "1.0.0"};
// When the tests' answers are signed: the manual run loop's starting wall clock.
inline constexpr std::int64_t kSignedAtMillis = 1'765'000'000'000;

// An Ed25519 key pair made for the test; publicKeyText() is what a build would pin.
class ReleaseSigner {
public:
    ReleaseSigner() : key_(*Ed25519::PrivateKey::generate()) {}
    // A fixed key: its seed is 32 times this byte.
    explicit ReleaseSigner(std::uint8_t seedByte) : key_(*Ed25519::PrivateKey::fromRaw(Bytes(32, seedByte))) {}
    std::string publicKeyText() const { return Base64::encodeUrl(key_.rawPublicKey()); }
    std::array<std::uint8_t, 32> publicKey() const {
        std::array<std::uint8_t, 32> key{};
        const Bytes raw = key_.rawPublicKey();
        std::copy(raw.begin(), raw.end(), key.begin());
        return key;
    }
    std::string sign(const ReleaseAnswer& answer, const ReleaseQuestion& question = kAsked) const {
        const std::string text = releaseSignedText(answer, question);
        return Base64::encodeUrl(*key_.sign(bytesOf(text)));
    }

private:
    Ed25519::PrivateKey key_;
};

// A release answer offering version 2.0.0, signed at kSignedAtMillis once signed.
inline ReleaseAnswer offeredAnswer(std::string version = "2.0.0",
                                   std::optional<std::string> downloadUrl = "https://dl.test/lumaro_2.0.0_amd64.deb",
                                   std::optional<std::string> sha256 = std::string(64, 'a')) {
    ReleaseAnswer a;
    a.platform = "linux-deb";
    a.configured = true;
    a.updateAvailable = true;
    a.latestVersion = std::move(version);
    a.downloadUrl = std::move(downloadUrl);
    a.sha256 = std::move(sha256);
    a.releaseNotesUrl = "https://lumaro.test/notes/2.0.0";
    a.summary = "更好的 77";
    a.signedAtMillis = kSignedAtMillis;
    return a;
}

// The service's answer when nothing newer is out.
inline ReleaseAnswer nothingNewerAnswer() {
    ReleaseAnswer a;
    a.platform = "linux-deb";
    a.configured = true;
    a.signedAtMillis = kSignedAtMillis;
    return a;
}

inline std::string answerJson(const ReleaseAnswer& a) {
    nlohmann::json j = {{"platform", a.platform},
                        {"configured", a.configured},
                        {"updateAvailable", a.updateAvailable},
                        {"forceUpdate", a.forceUpdate}};
    if (a.latestVersion) j["latestVersion"] = *a.latestVersion;
    if (a.build) j["build"] = *a.build;
    if (a.downloadUrl) j["downloadUrl"] = *a.downloadUrl;
    if (a.sha256) j["sha256"] = *a.sha256;
    if (a.sizeBytes) j["sizeBytes"] = *a.sizeBytes;
    if (a.releaseNotesUrl) j["releaseNotesUrl"] = *a.releaseNotesUrl;
    if (a.summary) j["summary"] = *a.summary;
    if (a.signedAtMillis) j["signedAt"] = *a.signedAtMillis;
    if (a.signature) j["signature"] = *a.signature;
    return j.dump();
}

inline ReleaseAnswer signedBy(const ReleaseSigner& signer, ReleaseAnswer a, const ReleaseQuestion& question = kAsked) {
    a.signature = signer.sign(a, question);
    return a;
}

// A new empty folder under the system's temporary folder, removed with this object.
class ScratchFolder {
public:
    ScratchFolder() {
        std::random_device random;
        path_ = std::filesystem::temp_directory_path() / ("lumaro-updater-test-" + std::to_string(random()));
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }
    std::vector<std::filesystem::path> files() const {
        std::vector<std::filesystem::path> out;
        for (const auto& entry : std::filesystem::directory_iterator(path_)) out.push_back(entry.path());
        return out;
    }

private:
    std::filesystem::path path_;
};

inline std::string fileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Records each transfer; the test reports progress and the end by hand. Reports are
// posted to the run loop, as the real transfer's are.
class FakeInstallerTransfer final : public InstallerTransfer {
public:
    struct Started {
        InstallerTransferRequest request;
        Progress progress;
        Completion completion;
        bool cancelled = false;
    };

    FakeInstallerTransfer(RunLoop& loop, std::filesystem::path temporaryFolder)
        : loop_(loop), temporaryFolder_(std::move(temporaryFolder)) {}

    HttpTaskHandle start(InstallerTransferRequest request, Progress progress, Completion completion) override {
        started.push_back(Started{std::move(request), std::move(progress), std::move(completion)});
        const std::size_t index = started.size() - 1;
        return HttpTaskHandle([this, index] {
            started[index].cancelled = true;
            finish(index, std::unexpected(InstallerTransferFailure::cancelled));
        });
    }

    void progress(std::size_t index, int percent) {
        auto report = started.at(index).progress;
        loop_.post([report, percent] { report(percent); });
    }
    // The body arrives whole: it lands in a private file whose digest is reported with it.
    std::filesystem::path deliver(std::size_t index, const std::string& body) {
        const auto file = temporaryFolder_ / ("lumaro-dl-" + std::to_string(++made_) + ".deb");
        std::ofstream(file, std::ios::binary) << body;
        finish(index, InstallerTransferResult{.file = file, .sha256 = fileSHA256Hex(file)});
        return file;
    }
    void fail(std::size_t index, InstallerTransferFailure failure) { finish(index, std::unexpected(failure)); }

    std::vector<Started> started;

private:
    void finish(std::size_t index, std::expected<InstallerTransferResult, InstallerTransferFailure> result) {
        auto completion = std::exchange(started.at(index).completion, nullptr);
        if (!completion) return;
        loop_.post([completion, result] { completion(result); });
    }

    RunLoop& loop_;
    std::filesystem::path temporaryFolder_;
    int made_ = 0;
};

}  // namespace nappaw::testing
