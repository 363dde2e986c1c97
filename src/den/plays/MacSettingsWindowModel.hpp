#pragma once
// The desktop settings window below its widgets: the fish and stretch rows, the column of
// settings rows (which show, their texts, the switches' rules), the clipboard pairing, the
// statistics switch and the cat tree's reset. The window owns no setting: every value is
// read from and written to its owner (the world, the presence store, the wand monitor, the
// haptic preferences, the language manager, the metrics preferences), so the den and the
// tray show the same values. Main actor only; no Qt.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Published.hpp"

namespace nappaw {

class Clipboard;
class Defaults;
class MacClipboardPairing;
class MacDevicesPresence;
class MacFishStore;
class MacHapticPreferences;
class NotificationCenter;
class PlaygroundWorld;

// What the window reads of the language manager and is told about its changes. The app
// builds it over MacLanguageManager (settingsWindowLanguage); tests hand in plain values.
struct MacSettingsWindowLanguage {
    // The notice left by a failed relaunch; none: no notice.
    std::function<std::optional<std::string>()> relaunchNotice;
    // The choice differs from the language this process runs in.
    std::function<bool()> needsRelaunch;
    // Calls the function after each change of the manager's published values.
    std::function<Subscription(std::function<void()>)> observeChanges;
};

// What the window shows of the fish wallet. settingsWindowFish reads the shared store.
struct MacSettingsWindowFish {
    const Published<std::int64_t>& displayBalance;
    const Published<std::int64_t>& todayAwarded;
    // The server paused spending (a refund is open).
    const Published<bool>& isPaused;
};
MacSettingsWindowFish settingsWindowFish(const MacFishStore& store);

// The rows of the settings group, in the order they show.
enum class SettingsWindowRow : int {
    wandKey,
    haptics,
    language,
    followYou,
    autoHide,
    passThrough,
    hide,
    watch,
    pairing,
    statistics,
};

struct SettingsWindowRowText {
    std::string symbol;
    std::string title;
    std::string subtitle;
};

class MacSettingsWindowModel {
public:
    // Where the reset button puts the cat tree (a fraction of the desktop's width).
    static constexpr double kDefaultTreeNormalizedX = 0.85;

    struct Services {
        PlaygroundWorld& world;
        // The presence store's pairing facts and pet name, cross-device walking, the claim.
        MacDevicesPresence& presence;
        MacSettingsWindowFish fish;
        MacHapticPreferences& haptics;
        MacSettingsWindowLanguage language;
        // The metrics switch's preference; notifications: told when it changes (may be none).
        Defaults& standard;
        NotificationCenter* notifications = nullptr;
        // The pairing code the phone copied.
        const Clipboard& clipboard;
        // Records a successful pairing in the usage events (may be empty).
        std::function<void()> recordPaired;
        // Opens the den on its companions shelf (may be empty).
        std::function<void()> showShelves;
        // Opens the stretch window, calling the pet over first when it is away (may be empty).
        std::function<void()> openStretch;
        // The stretch windows' wait for the pet; none: never waiting.
        const Published<bool>* isAwaitingArrivalForStretch = nullptr;
        // Hiding the pet and its furniture in full screen: read and written on the presence
        // store. Without a getter the world's presence answers; without a setter the switch
        // changes nothing.
        std::function<bool()> autoHideInFullscreen;
        std::function<void(bool)> setAutoHideInFullscreen;
        // Published when the auto-hide value changes (may be none).
        const Published<bool>* autoHideChanged = nullptr;
    };

    explicit MacSettingsWindowModel(Services services);
    ~MacSettingsWindowModel();
    MacSettingsWindowModel(const MacSettingsWindowModel&) = delete;
    MacSettingsWindowModel& operator=(const MacSettingsWindowModel&) = delete;

    // Bumped whenever anything the window shows may have changed; the view reads again.
    const Published<std::uint64_t>& revision() const { return revision_; }

    // ---- fixed texts ----
    static std::string windowTitle();     // "桌面设置"
    static std::string closeLabel();      // "关闭"
    static std::string footnote();        // "只看键鼠空了几秒，不记按键，不要辅助功能权限。"
    static std::string resetTreeTitle();  // "把猫爬架移回右下角默认位置"

    // ---- fish ----
    std::string fishTitle() const;
    std::string fishSubtitle() const;
    static std::string shelvesButtonTitle();  // "伙伴与家具"
    void openShelves();

    // ---- stretch ----
    static std::string stretchTitle();
    static std::string stretchSubtitle();
    std::string stretchButtonTitle() const;
    bool isStretchButtonEnabled() const;
    void startStretch();

    // ---- the settings group ----
    std::vector<SettingsWindowRow> visibleRows() const;
    SettingsWindowRowText rowText(SettingsWindowRow row) const;
    std::string languageSubtitle() const;
    std::string passThroughSubtitle() const;

    bool followYouEnabled() const;
    void setFollowYouEnabled(bool on);
    bool autoHideInFullscreen() const;
    void setAutoHideInFullscreen(bool on);
    bool passThroughEnabled() const;
    void setPassThroughEnabled(bool on);

    // The hide switch: shows the world's manual hide; greyed out while the pet is away and
    // not hidden (a hidden pet can always be shown again).
    bool isHidden() const;
    bool isHideSwitchEnabled() const;
    // The haptic strengths can be felt on this machine; otherwise their chips are greyed.
    bool isHapticChoiceAvailable() const;
    void setHidden(bool on);

    // ---- clipboard pairing ----
    const Published<bool>& isClaimingPair() const { return isClaimingPair_; }
    const Published<std::optional<std::string>>& pairStatusMessage() const { return pairStatusMessage_; }
    std::string pairingButtonTitle() const;
    bool isPairingButtonEnabled() const { return !isClaimingPair_.value(); }
    void startPairing();

    // ---- statistics ----
    const Published<bool>& metricsEnabled() const { return metricsEnabled_; }
    // Reads the stored preference again (each time the window shows).
    void refreshMetrics();
    void setMetricsEnabled(bool on);

    // ---- the cat tree ----
    // Puts the tree back at 0.85 of the width, stored and moved even when it stands there.
    void resetTree();

private:
    void bump();

    Services services_;
    Published<std::uint64_t> revision_{0};
    Published<bool> isClaimingPair_{false};
    Published<std::optional<std::string>> pairStatusMessage_;
    Published<bool> metricsEnabled_{false};
    std::unique_ptr<MacClipboardPairing> pairing_;
    std::vector<Subscription> subscriptions_;
};

}  // namespace nappaw
