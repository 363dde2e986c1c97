#pragma once
// A D-Bus "bus" that takes every connection and never says a word (a hung bus daemon): a
// client's handshake waits on it until it hangs up, at the end of the scope.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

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
            }
        });
    }
    ~AcceptingSilentBus() {
        if (listener_ >= 0) {
            ::shutdown(listener_, SHUT_RDWR);
            ::close(listener_);
        }
        if (acceptor_.joinable()) acceptor_.join();
        for (const int fd : accepted_) ::close(fd);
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

private:
    std::string dir_;
    std::string path_;
    int listener_ = -1;
    std::thread acceptor_;
    std::mutex mutex_;
    std::vector<int> accepted_;
};

}  // namespace nappaw::testing
