/*
 * Runs one pairing attempt at a time from the clipboard and reports it through two published
 * fields owned by the host. start() refuses bad input on the spot, and otherwise marks the claim
 * as running and lets the presence store's callback write the outcome.
 */
#include "den/settings/devices/MacClipboardPairing.hpp"

#include <utility>

#include "base/Text.hpp"
#include "den/settings/devices/MacDevicesPresence.hpp"
#include "platform/Clipboard.hpp"

namespace nappaw {

MacClipboardPairing::MacClipboardPairing(const Clipboard& clipboard, MacDevicesPresence& presence, Host host,
                                         std::function<void()> recordPaired)
    : clipboard_(clipboard), presence_(presence), host_(host), recordPaired_(std::move(recordPaired)) {}

// A callback arriving later finds the token expired or false and returns before touching any
// member.
MacClipboardPairing::~MacClipboardPairing() { *alive_ = false; }

std::string MacClipboardPairing::emptyLine() { return localized("剪贴板里还没有配对码。", "剪贴板配对失败：剪贴板为空"); }

std::string MacClipboardPairing::successLine(std::string_view petName) {
    return fillFormat(localized("已连上同一只 %@。", "剪贴板配对成功"), {petName});
}

std::string MacClipboardPairing::failureLine() {
    return localized("配对没成功，可在手机上重新生成一次再试。", "剪贴板配对失败");
}

MacClipboardPairing::Start MacClipboardPairing::start() {
    // A second claim could end after this one and overwrite its outcome.
    if (host_.isClaimingPair.value()) return Start::alreadyClaiming;

    const std::optional<std::string> pasted = clipboard_.plainText();
    // No text and nothing but whitespace both end up as an empty code. The size limit below counts
    // bytes after trimming, so 1024 pass and 1025 are refused.
    const std::string code = pasted ? trimWhitespace(*pasted) : std::string();
    if (code.empty()) {
        host_.pairStatusMessage.set(emptyLine());
        return Start::empty;
    }
    if (code.size() > kMaxPastedBytes) {
        host_.pairStatusMessage.set(failureLine());
        return Start::tooLong;
    }

    // Raised before the store is called, so that a callback running at once still leaves it false
    // at the end. Clearing the message takes away the last attempt's line while this one runs.
    host_.isClaimingPair.set(true);
    host_.pairStatusMessage.set(std::nullopt);
    std::weak_ptr<bool> alive = alive_;
    presence_.claimPairingCode(code, [this, alive](std::expected<void, ServerCallError> result) {
        const auto token = alive.lock();
        if (!token || !*token) return;
        if (result) {
            if (recordPaired_) recordPaired_();
            host_.pairStatusMessage.set(successLine(presence_.petName()));
        } else {
            // The reason stays with the store; the user gets one line.
            host_.pairStatusMessage.set(failureLine());
        }
        // Lowered on success and failure alike, as start() turns down every new attempt while it
        // is true.
        host_.isClaimingPair.set(false);
    });
    return Start::claiming;
}

}  // namespace nappaw
