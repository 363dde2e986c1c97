#pragma once
// The computer's name from systemd-hostnamed ("PrettyHostname", the name the desktop's
// settings show), asked once without blocking; until it answers, and when it has no pretty
// name or no daemon answers, the kernel's host name.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/HostName.hpp"

namespace nappaw {

class HostnamedHostName final : public HostName {
public:
    // Longest name taken from the daemon or the kernel; a longer one is cut.
    static constexpr std::size_t kMaxNameBytes = 256;

    // Main actor, with the Qt event loop running. busAddress empty: the system bus.
    explicit HostnamedHostName(const std::string& busAddress = {});
    ~HostnamedHostName() override;
    HostnamedHostName(const HostnamedHostName&) = delete;
    HostnamedHostName& operator=(const HostnamedHostName&) = delete;

    std::optional<std::string> localizedName() const override;
    // True once the daemon has answered (with a name or without one).
    bool daemonAnswered() const { return answered_; }

    // Trimmed, control characters dropped, cut to kMaxNameBytes on a character boundary;
    // none when nothing is left.
    static std::optional<std::string> cleanedName(std::string_view raw);

private:
    struct Call;
    std::optional<std::string> pretty_;
    bool answered_ = false;
    std::unique_ptr<Call> call_;
};

}  // namespace nappaw
