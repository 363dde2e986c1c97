#include "app/MacAppDelegate.hpp"

#include <optional>

#include "base/Text.hpp"
#include "platform/SystemIdle.hpp"
#include "presence/transport/PresenceDevicePairing.hpp"
#include "server/MetricsClient.hpp"

namespace nappaw {

MacAppDelegate::MacAppDelegate(Services services) : services_(std::move(services)) {}

MacAppDelegate::~MacAppDelegate() { dailyActiveTimer_.cancel(); }

void MacAppDelegate::applicationDidFinishLaunching() {
    runLaunchDuties();
    // The launch refresh: after the duties, without holding them up; the presence first,
    // then the custom avatars.
    std::weak_ptr<int> alive = alive_;
    services_.runLoop.post([this, alive] {
        if (alive.expired()) return;
        auto syncAvatars = [this, alive] {
            if (alive.expired() || !services_.syncCustomAvatars) return;
            services_.syncCustomAvatars({});
        };
        if (!services_.refreshPresence) return syncAvatars();
        services_.refreshPresence(std::move(syncAvatars));
    });
}

void MacAppDelegate::runLaunchDuties() {
    // 1. The desktop playground: the panel and the world.
    if (services_.showPlayground) services_.showPlayground();
    // The self-updater's checks, then the first-run onboarding unless it was completed before.
    if (services_.startUpdater) services_.startUpdater();
    if (services_.showOnboardingIfNeeded) services_.showOnboardingIfNeeded();

    if (MetricsClient* metrics = services_.metrics) {
        // 2. First open, once per installation and only while metrics are enabled.
        metrics->trackFirstOpen(std::nullopt, services_.localeIdentifier, "none", std::nullopt, std::nullopt);
        // 3. Flush what is queued, without waiting for it.
        std::weak_ptr<int> alive = alive_;
        services_.runLoop.post([this, alive] {
            if (!alive.expired() && services_.metrics) services_.metrics->flush(false);
        });
    }

    // 4. Daily active, now and every 900 s.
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
        services_.joinWithPairingLink(std::move(link), [this, alive](std::optional<std::string> error) {
            if (alive.expired()) return;
            if (error) {
                if (services_.showPetSpeech) services_.showPetSpeech(std::move(*error));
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
