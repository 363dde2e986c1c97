#pragma once
// The package transfer over Qt Network on the main thread's event loop: the body streams
// into a new private file ("lumaro-dl-<UUID>.deb", mode 0600) in the temporary folder,
// redirects are followed only to https, a body longer than the request's limit is cut off,
// and the digest of the finished file is worked out on a worker thread. Transfers still
// running when this object goes are aborted without their completions.
#include <filesystem>
#include <memory>
#include <string>

#include "base/RunLoop.hpp"
#include "updater/InstallerTransfer.hpp"

namespace nappaw {

class QtInstallerTransfer final : public InstallerTransfer {
public:
    // Redirects followed at most; a release address needs one or two.
    static constexpr int kMaxRedirects = 5;

    struct Options {
        // Where the private files go; empty: the system's temporary folder.
        std::filesystem::path temporaryFolder = {};
        // A certificate (PEM) trusted besides the system's, for a test server; empty: none.
        std::string extraCertificatePem = {};
        // Longest quiet spell (no bytes moving) before the transfer fails.
        double quietTimeoutSeconds = 60;
    };

    // Create on the thread that runs the Qt event loop, after the Qt application object.
    explicit QtInstallerTransfer(RunLoop& runLoop);
    QtInstallerTransfer(RunLoop& runLoop, Options options);
    ~QtInstallerTransfer() override;
    QtInstallerTransfer(const QtInstallerTransfer&) = delete;
    QtInstallerTransfer& operator=(const QtInstallerTransfer&) = delete;

    HttpTaskHandle start(InstallerTransferRequest request, Progress progress, Completion completion) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace nappaw
