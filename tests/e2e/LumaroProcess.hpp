#pragma once
// The real lumaro, started on a private desktop with a temporary HOME and XDG folders, its
// output kept in a log file; waited on through a pidfd, never by sleeping.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace nappaw::e2e {

// Long enough for a sanitizer build to start, draw and leave, and to play one act.
inline constexpr double kStartSeconds = 60;
inline constexpr double kActSeconds = 20;

class LumaroProcess {
public:
    // A fresh home under the temporary folder with the wand tutorial marked seen.
    explicit LumaroProcess(std::string display);
    ~LumaroProcess();
    LumaroProcess(const LumaroProcess&) = delete;
    LumaroProcess& operator=(const LumaroProcess&) = delete;

    // Also after stop(): a restart in the same home, with what the last run saved. False
    // while a run is still going.
    bool start();
    pid_t pid() const { return pid_; }
    const std::filesystem::path& home() const { return home_; }
    std::string log() const;

    // Sends the signal and waits for the exit; the exit code, or none when it did not exit
    // in time or died of a signal.
    std::optional<int> stop(int signal, double timeoutSeconds);

private:
    std::string display_;
    std::filesystem::path home_;
    pid_t pid_ = -1;
    int pidfd_ = -1;
};

}  // namespace nappaw::e2e
