#pragma once
// A D-Bus "bus" that takes every connection and never says a word (a hung bus daemon): a
// client's handshake waits on it until it hangs up, at the end of the scope.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace nappaw::testing {

class AcceptingSilentBus {
public:
    AcceptingSilentBus() {
        char dir[] = "/tmp/lumaro-silent-bus-XXXXXX";
        if (!::mkdtemp(dir)) return;
        dir_ = dir;
        path_ = dir_ + "/bus";
        const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path_.c_str(), sizeof(address.sun_path) - 1);
        if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(listener, 16) != 0) {
            if (listener >= 0) ::close(listener);
            return;
        }
        listener_ = listener;
        acceptor_ = std::thread([this, listener] {
            for (;;) {
                const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd < 0) return;  // hung up
                std::lock_guard lock(mutex_);
                accepted_.push_back(fd);
                changed_.notify_all();
            }
        });
    }
    ~AcceptingSilentBus() {
        close();
        if (!path_.empty()) ::unlink(path_.c_str());
        if (!dir_.empty()) ::rmdir(dir_.c_str());
    }
    AcceptingSilentBus(const AcceptingSilentBus&) = delete;
    AcceptingSilentBus& operator=(const AcceptingSilentBus&) = delete;

    bool listening() const { return listener_ >= 0; }
    std::string address() const { return "unix:path=" + path_; }
    // How many connections it took so far.
    std::size_t connections() {
        std::lock_guard lock(mutex_);
        return accepted_.size();
    }
    // Someone connected, within the limit.
    bool waitForConnection(std::chrono::steady_clock::duration limit) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return !accepted_.empty(); });
    }
    // Someone wrote to the bus (the handshake's first words), within the limit.
    bool waitForWords(std::chrono::steady_clock::duration limit) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            std::vector<pollfd> fds;
            {
                std::lock_guard lock(mutex_);
                for (const int fd : accepted_) fds.push_back({fd, POLLIN, 0});
            }
            if (fds.empty()) {
                if (!waitForConnection(until - std::chrono::steady_clock::now())) return false;
                continue;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            // Bounded: a connection accepted meanwhile is looked at on the next turn.
            const int n = ::poll(fds.data(), fds.size(), static_cast<int>(std::clamp<std::int64_t>(left.count(), 1, 100)));
            if (n > 0) return true;
        }
        return false;
    }
    // Hangs up: whoever waits on the bus gets an error.
    void close() {
        if (listener_ >= 0) {
            ::shutdown(listener_, SHUT_RDWR);
            ::close(listener_);
            listener_ = -1;
        }
        if (acceptor_.joinable()) acceptor_.join();
        std::lock_guard lock(mutex_);
        for (const int fd : accepted_) ::close(fd);
        accepted_.clear();
    }

private:
    std::string dir_;
    std::string path_;
    int listener_ = -1;
    std::thread acceptor_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<int> accepted_;
};

}  // namespace nappaw::testing
