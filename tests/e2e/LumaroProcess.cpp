#include "e2e/LumaroProcess.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

namespace nappaw::e2e {

LumaroProcess::LumaroProcess(std::string display) : display_(std::move(display)) {
    std::random_device rd;
    home_ = std::filesystem::temp_directory_path() / ("lumaro-e2e-" + std::to_string(rd()));
    std::filesystem::create_directories(home_ / "config" / "lumaro");
    std::filesystem::create_directories(home_ / "data");
    std::filesystem::create_directories(home_ / "cache");
    std::filesystem::create_directories(home_ / "runtime");
    std::filesystem::permissions(home_ / "runtime", std::filesystem::perms::owner_all);
    std::ofstream(home_ / "config" / "lumaro" / "standard.json") << R"({"mac.wand.tutorialCompleted.v1": true})";
}

LumaroProcess::~LumaroProcess() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (pidfd_ >= 0) ::close(pidfd_);
    std::error_code ignored;
    std::filesystem::remove_all(home_, ignored);
}

bool LumaroProcess::start() {
    // A restart keeps the home; the old run's pidfd goes.
    if (pid_ > 0) return false;
    if (pidfd_ >= 0) {
        ::close(pidfd_);
        pidfd_ = -1;
    }
    // Built before fork: after it only exec-safe calls run.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const auto name = entry.substr(0, entry.find('='));
        if (name == "DISPLAY" || name == "HOME" || name.rfind("XDG_", 0) == 0 || name == "QT_QPA_PLATFORM" ||
            name == "LSAN_OPTIONS")
            continue;
        env.push_back(entry);
    }
    env.push_back("DISPLAY=" + display_);
    env.push_back("HOME=" + home_.string());
    env.push_back("XDG_CONFIG_HOME=" + (home_ / "config").string());
    env.push_back("XDG_DATA_HOME=" + (home_ / "data").string());
    env.push_back("XDG_CACHE_HOME=" + (home_ / "cache").string());
    env.push_back("XDG_RUNTIME_DIR=" + (home_ / "runtime").string());
    // A sanitizer build reports leaks of its own code; those of system libraries are listed.
    env.push_back("LSAN_OPTIONS=suppressions=" LUMARO_TEST_DIR "/lsan.supp:print_suppressions=0");
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string binary = LUMARO_BINARY;
    char* argv[] = {binary.data(), nullptr};
    const std::string logPath = (home_ / "lumaro.log").string();

    pid_ = ::fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
        const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int devnull = ::open("/dev/null", O_RDONLY);
        ::dup2(devnull, 0);
        ::dup2(log, 1);
        ::dup2(log, 2);
        for (int fd = 3; fd < 1024; ++fd) ::close(fd);
        ::execve(argv[0], argv, envp.data());
        ::_exit(127);
    }
    pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    return pidfd_ >= 0;
}

std::string LumaroProcess::log() const {
    std::ifstream in(home_ / "lumaro.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::optional<int> LumaroProcess::stop(int signal, double timeoutSeconds) {
    if (pid_ <= 0) return std::nullopt;
    ::kill(pid_, signal);
    pollfd p{pidfd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(timeoutSeconds * 1000)) <= 0) return std::nullopt;
    int status = 0;
    if (::waitpid(pid_, &status, 0) != pid_) return std::nullopt;
    pid_ = -1;
    if (!WIFEXITED(status)) return std::nullopt;
    return WEXITSTATUS(status);
}

}  // namespace nappaw::e2e
