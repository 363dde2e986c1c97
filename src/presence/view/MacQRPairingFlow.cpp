/*
 * Runs pairing as a chain of callbacks rather than a blocking loop: step asks the relay, answered
 * judges the reply and waitThenStep schedules the next step. State holds the published values and
 * hooks, Poll belongs to a single code, and the callbacks share ownership of both, so a reply may
 * arrive after the flow is gone. startPairing retires the previous Poll before it builds a new
 * one. The chain ends when nothing further is scheduled: after a claim, on expiry, or once a call
 * or poll is cancelled.
 */
#include "presence/view/MacQRPairingFlow.hpp"

#include <utility>
#include <variant>

#include "base/RunLoop.hpp"
#include "base/Text.hpp"
#include "crypto/Ed25519.hpp"
#include "platform/HostName.hpp"
#include "platform/HttpTransport.hpp"
#include "presence/transport/PresenceDevicePairing.hpp"
#include "presence/transport/PresenceHTTPTransport.hpp"
#include "presence/transport/RelayRequest.hpp"

namespace nappaw {

// One code's polling. Stopping it only marks it and drops its wait: a relay answer already
// on its way is still handled, and then nothing follows.
struct MacQRPairingFlow::Poll {
    Poll(PairingOffer o, PelkoDeviceKey k, double d) : offer(std::move(o)), key(std::move(k)), deadline(d) {}

    PairingOffer offer;
    PelkoDeviceKey key;
    // Measured on the run loop's uptime clock, not wall time: a code made at uptime 1000 has the
    // deadline 1300.
    double deadline = 0;
    bool cancelled = false;
    TimerHandle wait;
    RelayCall call;
};

struct MacQRPairingFlow::State {
    Services services;
    std::function<void()> onDismiss;
    std::function<void()> onClipboardFallback;
    Published<std::optional<std::string>> link;
    Published<std::string> statusText{waitingText()};
    Published<bool> isPaired{false};
    Published<bool> isExpired{false};
    std::shared_ptr<Poll> poll;

    State(Services s, std::function<void()> dismiss, std::function<void()> fallback)
        : services(std::move(s)), onDismiss(std::move(dismiss)), onClipboardFallback(std::move(fallback)) {}

    void cue(QRPairingCue which) const {
        if (services.playCue) services.playCue(which);
    }
    // A second call finds no poll and does nothing. The flag is set on the object itself because
    // callbacks under way keep their own pointer to it; resetting this one alone would not reach
    // them.
    void stopPolling() {
        if (!poll) return;
        poll->cancelled = true;
        poll->wait = TimerHandle();
        poll.reset();
    }

    // The loop test, then one request; its answer decides the next wait.
    static void step(const std::shared_ptr<State>& state, const std::shared_ptr<Poll>& poll);
    static void waitThenStep(const std::shared_ptr<State>& state, const std::shared_ptr<Poll>& poll, double seconds);
    static void answered(const std::shared_ptr<State>& state, const std::shared_ptr<Poll>& poll,
                         RelayResult<std::optional<ClaimedPairingLink>> answer);
};

void MacQRPairingFlow::State::waitThenStep(const std::shared_ptr<State>& state, const std::shared_ptr<Poll>& poll,
                                          double seconds) {
    // A reply that comes after a stop ends here; without this test it would start a fresh timer.
    if (poll->cancelled) return;
    poll->wait = state->services.runLoop.schedule(seconds, [state, poll] { step(state, poll); });
}

// Sorts the reply into three: no claim yet, a claim, or an error. It does not test cancelled on
// entry, so a claim that arrives after a stop still gets its key stored.
void MacQRPairingFlow::State::answered(const std::shared_ptr<State>& state, const std::shared_ptr<Poll>& poll,
                                      RelayResult<std::optional<ClaimedPairingLink>> answer) {
    if (answer && !*answer) return waitThenStep(state, poll, MacQRPairingFlow::pollIntervalSeconds);
    if (answer) {
        // Claimed: the device id the relay names is not needed, the key already says who we are.
        const Services& services = state->services;
        // Without an adoptDeviceKey hook the claim counts as a failed key store, so a key nobody
        // kept is not reported as paired.
        auto stored = services.adoptDeviceKey ? services.adoptDeviceKey(poll->key, (*answer)->owner)
                                              : std::expected<void, FriendsError>(
                                                    std::unexpected(FriendsError::keychain(0)));
        if (!stored) {
            // Marking the code expired brings up the sheet's regenerate button, which the failure
            // text asks for. No wait follows, so this poll is over.
            state->isExpired.set(true);
            state->statusText.set(MacQRPairingFlow::keyStoreFailedText());
            return;
        }
        state->isPaired.set(true);
        state->statusText.set(MacQRPairingFlow::pairedText());
        state->cue(QRPairingCue::drinkLogged);
        // Posted on its own and not through poll->wait, so a stop cannot drop it.
        if (services.finishPairing) services.runLoop.post(services.finishPairing);
        if (poll->cancelled) return;
        // Kept in poll->wait so that a stop within the 0.85 s also drops the automatic dismissal.
        poll->wait = services.runLoop.schedule(MacQRPairingFlow::closeDelaySeconds, [state, poll] {
            if (poll->cancelled) return;
            if (state->onDismiss) state->onDismiss();
        });
        return;
    }
    const ServerCallError& error = answer.error();
    if (isCancellation(error)) return;
    const FriendsError* friends = friendsError(error);
    // A 429 pauses for 15 s. Other errors that get this far, a server status such as 500 included,
    // count as offline and are retried after 2 s.
    if (friends && friends->kind == FriendsError::Case::server && friends->status == 429) {
        state->statusText.set(MacQRPairingFlow::rateLimitedText());
        return waitThenStep(state, poll, MacQRPairingFlow::rateLimitPauseSeconds);
    }
    state->statusText.set(MacQRPairingFlow::offlineText());
    waitThenStep(state, poll, MacQRPairingFlow::pollIntervalSeconds);
}

void MacQRPairingFlow::State::step(const std::shared_ptr<State>& state, const std::shared_ptr<Poll>& poll) {
    if (poll->cancelled) return;
    const Services& services = state->services;
    // Tested before a request, not during one. With the deadline at 1300, a rate-limit answer at
    // 1290 waits until 1305 and expiry shows then, 5 s late; at exactly 1300 the code already
    // counts as expired.
    if (!(services.runLoop.uptimeSeconds() < poll->deadline)) {
        state->isExpired.set(true);
        state->statusText.set(MacQRPairingFlow::expiredText());
        return;
    }
    poll->call = pollPairingLink(poll->offer.code, services.config, PresenceHTTPTransport(services.http),
                                 services.runLoop, [state, poll](auto answer) {
                                     answered(state, poll, std::move(answer));
                                 });
}

MacQRPairingFlow::MacQRPairingFlow(Services services, std::function<void()> onDismiss,
                                   std::function<void()> onClipboardFallback)
    : state_(std::make_shared<State>(std::move(services), std::move(onDismiss), std::move(onClipboardFallback))) {}

MacQRPairingFlow::~MacQRPairingFlow() { state_->stopPolling(); }

const Published<std::optional<std::string>>& MacQRPairingFlow::link() const { return state_->link; }
const Published<std::string>& MacQRPairingFlow::statusText() const { return state_->statusText; }
const Published<bool>& MacQRPairingFlow::isPaired() const { return state_->isPaired; }
const Published<bool>& MacQRPairingFlow::isExpired() const { return state_->isExpired; }

void MacQRPairingFlow::startPairing() {
    State& state = *state_;
    state.stopPolling();
    state.isExpired.set(false);
    state.isPaired.set(false);
    state.statusText.set(waitingText());

    const QRPairingLocalDevice device = state.services.localDevice ? state.services.localDevice()
                                                                    : QRPairingLocalDevice{};
    const std::optional<std::string> hostName = state.services.hostName.localizedName();
    const std::string name = hostName ? *hostName : device.name;

    // Each code has a key of its own; nothing is stored until the phone has claimed it.
    auto signing = Ed25519::PrivateKey::generate();
    // Starts out as a failure, so a failed key generation and a failed link take the same exit
    // below.
    std::expected<PairingOffer, CryptoError> offer = std::unexpected(CryptoError::randomFailed);
    if (signing) {
        PelkoDeviceKey key{*signing, device.deviceId, std::nullopt};
        offer = PresenceDevicePairing::makePairingLink(key, device.deviceId, name, "mac");
        if (offer) {
            // The key moves into the poll once the link has been made from it, and waits there for
            // a claim.
            state.poll = std::make_shared<Poll>(*offer, std::move(key),
                                                state.services.runLoop.uptimeSeconds() + codeLifetimeSeconds);
        }
    }
    if (!offer) {
        // No random bytes, no code: shown as a spent code the user can make again.
        state.link.set(std::nullopt);
        state.isExpired.set(true);
        state.statusText.set(expiredText());
        return;
    }
    // Published before the first request, which goes out at once without the 2 s wait.
    state.link.set(offer->link);
    State::step(state_, state.poll);
}

void MacQRPairingFlow::stopPolling() { state_->stopPolling(); }

// Does not stop the poll itself; that follows when the sheet hides or the flow is destroyed.
void MacQRPairingFlow::close() {
    state_->cue(QRPairingCue::bodyTap);
    // Closing may destroy this flow.
    const auto state = state_;
    // The local pointer keeps State, and with it the callback being run, alive until the call
    // returns.
    if (state->onDismiss) state->onDismiss();
}

void MacQRPairingFlow::regenerate() {
    state_->cue(QRPairingCue::bodyTap);
    startPairing();
}

void MacQRPairingFlow::pairFromClipboard() {
    const auto state = state_;
    state->cue(QRPairingCue::bodyTap);
    state->stopPolling();
    // The sheet goes first (which may destroy this flow), then the presenter reads the clipboard.
    if (state->onDismiss) state->onDismiss();
    if (state->onClipboardFallback) state->onClipboardFallback();
}

std::string MacQRPairingFlow::waitingText() { return localized("等待 iPhone 扫码…", "Mac 扫码配对状态：等待扫码"); }
// Also shown when no code could be made. It points the user to the regenerate button, so it goes
// with isExpired.
std::string MacQRPairingFlow::expiredText() {
    return localized("二维码已过期，点上面重新生成", "Mac 二维码过期提示");
}
std::string MacQRPairingFlow::rateLimitedText() {
    return localized("请求有点勤，稍等几秒再试…", "Mac 扫码轮询限流提示");
}
std::string MacQRPairingFlow::offlineText() {
    return localized("暂时连不上网络，正在重试…", "Mac 扫码轮询离线提示");
}
std::string MacQRPairingFlow::keyStoreFailedText() {
    return localized("本机密钥环保存失败，请重新生成二维码", "Mac 扫码保存设备钥匙失败提示");
}
std::string MacQRPairingFlow::pairedText() { return localized("已连上手机小窝！", "Mac 扫码配对成功提示"); }

}  // namespace nappaw
