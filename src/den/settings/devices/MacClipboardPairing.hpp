#pragma once
// Pairing with a code the phone copied: reads the clipboard's text and hands it, trimmed, to
// the presence store, which claims it with the server. The host (the den, the desktop
// settings window) keeps the two fields this writes. The pasted text is a credential: it is
// never logged or shown, and text longer than any pairing link is refused without a request.
// Main actor only.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/Published.hpp"

namespace nappaw {

class Clipboard;
class MacDevicesPresence;

class MacClipboardPairing {
public:
    // A pairing link is well under 200 bytes; a longer paste is not one and is not sent.
    static constexpr std::size_t kMaxPastedBytes = 1024;

    struct Host {
        Published<bool>& isClaimingPair;
        Published<std::optional<std::string>>& pairStatusMessage;
    };

    enum class Start {
        alreadyClaiming,  // a claim runs: nothing changes
        empty,            // nothing to pair with: the empty-clipboard line
        tooLong,          // not a pairing code: the failure line, nothing sent
        claiming,         // the claim was handed to the store
    };

    // All outlive this. recordPaired (may be empty) records the pairing in the usage events.
    MacClipboardPairing(const Clipboard& clipboard, MacDevicesPresence& presence, Host host,
                        std::function<void()> recordPaired);
    // A claim still running when this goes writes nothing.
    ~MacClipboardPairing();
    MacClipboardPairing(const MacClipboardPairing&) = delete;
    MacClipboardPairing& operator=(const MacClipboardPairing&) = delete;

    Start start();

    static std::string emptyLine();
    static std::string successLine(std::string_view petName);
    static std::string failureLine();

private:
    const Clipboard& clipboard_;
    MacDevicesPresence& presence_;
    Host host_;
    std::function<void()> recordPaired_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace nappaw
