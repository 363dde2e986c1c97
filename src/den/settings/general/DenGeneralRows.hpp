#pragma once
// The more tab's general rows below their widgets: the how-to-play block (its paragraph
// names the wand key the user chose; three one-press repairs), the share row (copies the
// download link, confirms for 3 s; a newer copy restarts the 3 s), the anonymous usage
// statistics switch over the metrics preferences, and the about row (the version line, the
// terms and privacy pages, the About window). It keeps only the den's view state; every
// change goes to its owner. Main actor only.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/Published.hpp"
#include "den/settings/general/DenWebAddresses.hpp"
#include "world/MacHapticCue.hpp"
#include "world/WandInputMonitor.hpp"

namespace nappaw {

class Defaults;
class MetricsClient;
class NotificationCenter;
class RunLoop;
struct MacDenViewState;

// What the rows reach beyond the den; the same for every den window.
struct DenGeneralServices {
    // The copy confirmation's timer.
    RunLoop& loop;
    // The metrics opt-in ("metrics.enabled.v1") lives in the standard suite.
    Defaults& standard;
    // The wand key the paragraph names (the wand input monitor's).
    const Published<WandModifierKey>& wandKey;
    DenWebAddresses addresses = DenWebAddresses::build();
    DenAppVersion version = DenAppVersion::build();
    // Plays a cue, forced (empty: nothing felt).
    std::function<void(MacHapticCue)> playHaptic = {};
    // Shows the first-run onboarding again as a replay (empty: the button does nothing).
    std::function<void()> replayOnboarding = {};
    // The world's cat tree position (a fraction of the canvas width) and its wand tutorial.
    std::function<void(double normalizedX)> setFurnitureNormalizedX = {};
    std::function<void()> showWandTutorialAgain = {};
    // Replaces the clipboard's contents with plain text.
    std::function<void(const std::string& text)> copyText = {};
    // Opens a web page in the default browser.
    std::function<void(const std::string& url)> openURL = {};
    // Usage events (none: nothing recorded); the preference change is posted here.
    MetricsClient* metrics = nullptr;
    NotificationCenter* notifications = nullptr;
    // Shows the About window.
    std::function<void()> showAbout = {};
    // Opens the how-to-play and the desktop settings windows (empty: no button for it).
    std::function<void()> openHowToPlayWindow = {};
    std::function<void()> openDesktopSettingsWindow = {};
};

class DenGeneralRows {
public:
    static constexpr double kCopiedSeconds = 3;
    static constexpr double kCatTreeHomeX = 0.85;

    // The den's state outlives this object.
    DenGeneralRows(MacDenViewState& state, DenGeneralServices services);
    DenGeneralRows(const DenGeneralRows&) = delete;
    DenGeneralRows& operator=(const DenGeneralRows&) = delete;

    MacDenViewState& state() const { return state_; }
    const DenGeneralServices& services() const { return services_; }

    // --- How to play ---
    static std::string howToPlayTitle();
    // Names the wand key and the key that lets the pointer pass through the pet.
    static std::string howToPlayParagraph(WandModifierKey wandKey);
    std::string howToPlayParagraph() const { return howToPlayParagraph(services_.wandKey.value()); }
    static std::string replayOnboardingTitle();
    static std::string resetCatTreeTitle();
    static std::string wandTutorialTitle();
    // A forced tap, then the onboarding as a replay.
    void replayOnboarding();
    // The tree back to the bottom right, and the pet says so (also when it was there).
    void resetCatTree();
    void showWandTutorialAgain();
    static std::string howToPlayWindowTitle();
    static std::string desktopSettingsWindowTitle();

    // --- Share ---
    static std::string shareTitle();
    std::string shareSubtitle() const;
    // "链接已复制" while the confirmation shows, else "复制链接".
    std::string shareButtonTitle() const;
    // Without a download link there is nothing to copy.
    bool canShare() const { return services_.addresses.downloadLink.has_value(); }
    void copyShareLink();

    // --- Usage statistics ---
    static std::string statisticsTitle();
    static std::string statisticsSubtitle();
    // When the switch comes on screen: the stored choice (on when never chosen).
    void reloadMetricsEnabled();
    void setMetricsEnabled(bool enabled);

    // --- About ---
    static std::string aboutTitle();
    std::string versionLine() const { return services_.version.line(); }
    static std::string termsTitle();
    static std::string privacyTitle();
    static std::string showAboutTitle();
    const std::optional<std::string>& termsLink() const { return services_.addresses.termsLink; }
    const std::optional<std::string>& privacyLink() const { return services_.addresses.privacyLink; }
    // Opens the page when it is configured.
    void openTerms() const { open(termsLink()); }
    void openPrivacy() const { open(privacyLink()); }
    void showAbout() const {
        if (services_.showAbout) services_.showAbout();
    }

private:
    void open(const std::optional<std::string>& url) const;

    MacDenViewState& state_;
    DenGeneralServices services_;
};

}  // namespace nappaw
