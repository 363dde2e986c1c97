#include "app/MacAppDelegate.hpp"

#include <optional>

#include "base/Text.hpp"
#include "den/settings/devices/MacClipboardPairing.hpp"
#include "platform/SystemIdle.hpp"
#include "presence/transport/PresenceDevicePairing.hpp"
#include "server/MetricsClient.hpp"

namespace nappaw {

MacAppDelegate::MacAppDelegate(Services services) : services_(std::move(services)) {}

MacAppDelegate::~MacAppDelegate() { dailyActiveTimer_.cancel(); }

void MacAppDelegate::applicationDidFinishLaunching() {
    runLaunchDuties();
    // The launch refresh: after the duties, without holding them up; the presence, the
    // wallet's sync, then the custom avatars, each once the one before has answered.
    std::weak_ptr<int> alive = alive_;
    auto steps = std::make_shared<std::vector<Step>>(std::vector<Step>{
        services_.refreshPresence, startFishStep(), services_.syncFish, services_.syncCustomAvatars});
    services_.runLoop.post([this, alive, steps] {
        if (!alive.expired()) runSteps(steps, 0);
    });
}

void MacAppDelegate::applicationDidBecomeActive() {
    std::weak_ptr<int> alive = alive_;
    services_.runLoop.post([this, alive] {
        if (!alive.expired() && services_.refreshNotificationStatus) services_.refreshNotificationStatus();
    });
    auto steps = std::make_shared<std::vector<Step>>(
        std::vector<Step>{services_.refreshPresence, services_.completePendingMerge,
                          services_.syncPresenceAfterActivation, startFishStep(), services_.syncFish});
    services_.runLoop.post([this, alive, steps] {
        if (!alive.expired()) runSteps(steps, 0);
    });
}

MacAppDelegate::Step MacAppDelegate::startFishStep() {
    if (!services_.startFish) return {};
    return [this](std::function<void()> done) {
        services_.startFish();
        done();
    };
}

void MacAppDelegate::runSteps(std::shared_ptr<std::vector<Step>> steps, std::size_t next) {
    while (next < steps->size() && !(*steps)[next]) ++next;
    if (next >= steps->size()) return;
    std::weak_ptr<int> alive = alive_;
    // Each step calls back once; a second call is ignored.
    auto called = std::make_shared<bool>(false);
    (*steps)[next]([this, alive, steps, next, called] {
        if (*called || alive.expired()) return;
        *called = true;
        runSteps(steps, next + 1);
    });
}

void MacAppDelegate::runLaunchDuties() {
    // 1. The reminder notifications: the desktop's service and its buttons.
    if (services_.startNotifications) services_.startNotifications();
    // 2. The desktop playground: the panel and the world.
    if (services_.showPlayground) services_.showPlayground();
    // 3. The fish wallet, from what it kept; its sync comes with the launch refresh.
    if (services_.startFish) services_.startFish();
    // The self-updater's checks, then the first-run onboarding unless it was completed before.
    if (services_.startUpdater) services_.startUpdater();
    if (services_.showOnboardingIfNeeded) services_.showOnboardingIfNeeded();

    if (MetricsClient* metrics = services_.metrics) {
        // First open, once per installation and only while metrics are enabled.
        metrics->trackFirstOpen(std::nullopt, services_.localeIdentifier, "none", std::nullopt, std::nullopt);
        // Flush what is queued, without waiting for it.
        std::weak_ptr<int> alive = alive_;
        services_.runLoop.post([this, alive] {
            if (!alive.expired() && services_.metrics) services_.metrics->flush(false);
        });
    }

    // Daily active, now and every 900 s.
    dailyActiveCheck();
    dailyActiveTimer_.cancel();
    std::weak_ptr<int> alive = alive_;
    dailyActiveTimer_ = services_.runLoop.scheduleRepeating(
        kDailyActiveIntervalSeconds,
        [this, alive] {
            if (!alive.expired()) dailyActiveCheck();
        },
        kDailyActiveToleranceSeconds);
}

void MacAppDelegate::dailyActiveCheck() {
    if (!services_.metrics) return;
    const std::optional<double> idle =
        services_.systemIdle.available() ? services_.systemIdle.idleSeconds() : std::nullopt;
    if (!idle || *idle < kActiveIdleThresholdSeconds) services_.metrics->trackAppActive();
}

namespace {
// The scheme of an absolute URL ("scheme:..."), lower-cased; none without one.
std::optional<std::string> urlScheme(std::string_view url) {
    const auto colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    std::string scheme;
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = url[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        if (!letter && (i == 0 || !other)) return std::nullopt;
        scheme.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    return scheme;
}
}  // namespace

void MacAppDelegate::openURLs(const std::vector<std::string>& urls) {
    for (const std::string& url : urls) {
        if (urlScheme(url) != kPairingURLScheme) continue;
        if (!PresenceDevicePairing::parseLegacyLink(url)) continue;
        openPairingLink(url);
    }
}

void MacAppDelegate::openPairingLink(std::string link) {
    if (!services_.confirmPairingLink || !services_.joinWithPairingLink) return;
    // One question at a time: a link arriving meanwhile is dropped, never queued.
    if (askingAboutPairingLink_) return;
    askingAboutPairingLink_ = true;
    std::weak_ptr<int> alive = alive_;
    services_.confirmPairingLink([this, alive, link = std::move(link)](bool join) mutable {
        if (alive.expired()) return;
        askingAboutPairingLink_ = false;
        if (!join) return;
        services_.joinWithPairingLink(std::move(link), [this, alive](std::expected<void, ServerCallError> joined) {
            if (alive.expired()) return;
            if (!joined) {
                // The den's own line: the reason stays in the store, and a relay's text
                // never reaches the pet's bubble.
                if (services_.showPetSpeech) services_.showPetSpeech(MacClipboardPairing::failureLine());
                return;
            }
            if (services_.metrics)
                services_.metrics->track("device_paired",
                                         MetricsProps{{"device_kind", MetricsValue(std::string("mac"))},
                                                      {"via", MetricsValue(std::string("url_scheme"))}},
                                         false);
            if (services_.showPetSpeech) services_.showPetSpeech(localized("连上手机了。", "Mac URL 配对成功台词"));
        });
    });
}

void MacAppDelegate::applicationWillTerminate() {
    dailyActiveTimer_.cancel();
    if (services_.stopWorld) services_.stopWorld();
}

}  // namespace nappaw
