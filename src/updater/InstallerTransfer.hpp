#pragma once
// Fetching the offered package into a private temporary file, as the updater needs it:
// progress in whole percent, one final result, and the file's digest worked out off the
// main actor. Completions and progress run on the main actor, never inside start().
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/HttpTransport.hpp"

namespace nappaw {

struct InstallerTransferRequest {
    std::string url;  // https
    // The body may not be longer than this; a longer announced or received body fails.
    std::int64_t maxBytes = 0;
};

struct InstallerTransferResult {
    // "lumaro-dl-<UUID>.deb" in the temporary folder, readable by its owner only. The file
    // belongs to the caller, who moves or removes it.
    std::filesystem::path file;
    // fileSHA256Hex of the file; nothing when it could not be read back.
    std::optional<std::string> sha256;
};

enum class InstallerTransferFailure {
    cancelled,         // cancel() was called
    badStatus,         // an HTTP status outside 200...299
    insecureRedirect,  // a redirect to anything but https
    tooLarge,          // longer than maxBytes
    failed,            // network, TLS or file error; the answer ended early
};

class InstallerTransfer {
public:
    using Progress = std::function<void(int percent)>;
    using Completion = std::function<void(std::expected<InstallerTransferResult, InstallerTransferFailure>)>;

    virtual ~InstallerTransfer() = default;
    // Partial files are removed before a failure is reported.
    virtual HttpTaskHandle start(InstallerTransferRequest request, Progress progress, Completion completion) = 0;
};

}  // namespace nappaw
