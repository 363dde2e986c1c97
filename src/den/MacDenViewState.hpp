#pragma once
// The den view's own state: what one den window remembers while it is open. A new window
// starts from fresh state; only the router and the stored preferences carry over. The
// sections read and write these fields and observe the published ones. Main actor only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/Published.hpp"
#include "base/RunLoop.hpp"
#include "wellness/DrinkSource.hpp"
#include "wellness/ReminderSettings.hpp"

namespace nappaw {

class AppGroupSuite;
class Defaults;

struct MacDenViewState {
    // Which card of the day's record is focused.
    enum class TodayFocus { stretch, water, stand };

    static constexpr std::string_view kLilyStageKey = "easterEgg.whiteLily.stage.v1";
    static constexpr int kLilyClaimedStage = 4;
    static constexpr double kDefaultTodayHeroSize = 46;

    struct Inputs {
        // The lily stage and the reminder settings come from the app-group suite (the
        // standard suite stands in without one); the metrics switch from the standard suite.
        const AppGroupSuite& suites;
        std::int64_t nowMillis = 0;
        // Whether the application starts at login (the desktop's autostart entry).
        bool launchAtLogin = false;
    };

    explicit MacDenViewState(const Inputs& inputs);
    MacDenViewState(const MacDenViewState&) = delete;
    MacDenViewState& operator=(const MacDenViewState&) = delete;

    // The stored lily stage limited to 0...4; a missing or unreadable value reads as 0.
    static int storedLilyStage(const Defaults& defaults);

    // When the view goes away: the flash, copy, wiggle and tooltip-hide timers, in that order.
    void cancelTasks();

    // The pet's line in the panorama strip after an action in the den; none: the strip's own lines.
    Published<std::optional<std::string>> previewLine{std::nullopt};
    // The white-lily stage, 0 (initial) ... 4 (claimed).
    Published<int> lilyStage{0};
    Published<bool> showLilyPanel{false};
    Published<std::optional<std::string>> pairStatusMessage{std::nullopt};
    Published<bool> isClaimingPair{false};
    Published<bool> metricsEnabled{true};
    Published<ReminderSettings> reminderSettings;
    Published<bool> recommendCopied{false};
    TimerHandle recommendCopiedTask;
    Published<std::string> petNameDraft{std::string()};
    Published<bool> petNameSaved{false};
    Published<bool> launchAtLogin{false};
    Published<std::optional<std::string>> launchAtLoginMessage{std::nullopt};
    Published<bool> showDeleteAccountAlert{false};
    Published<bool> isDeletingAccount{false};
    Published<std::optional<std::string>> accountDeleteMessage{std::nullopt};
    Published<bool> flashTodayDone{false};
    TimerHandle flashTodayTask;
    Published<std::optional<TodayFocus>> todayFocus{std::nullopt};
    Published<DrinkSource> todayDrinkSource{DrinkSource::water};
    Published<std::int64_t> todayDrinkAmount{250};
    Published<bool> showQRPairingSheet{false};
    // The fish balance capsule: hover, its how-to-earn card, and its wiggle.
    Published<bool> isHoveringFishPill{false};
    Published<bool> showFishHowToTooltip{false};
    Published<double> fishWiggleDegrees{0};
    Published<double> fishWiggleScale{1};
    TimerHandle fishWiggleTask;
    TimerHandle fishTooltipHideTask;
    Published<bool> isSettingsContentScrolled{false};
    // Raised to scroll the settings back to their top.
    Published<int> settingsScrollResetToken{0};
    // The day's record's large number, at the default text size.
    double todayHeroSize = kDefaultTodayHeroSize;
    // In-place redeem strip: one redeem at a time for the whole den, the item it is for,
    // the strip's feedback line, and a counter the shelves read to re-check what is owned.
    Published<bool> isRedeemingInline{false};
    Published<std::optional<std::string>> redeemingItemID{std::nullopt};
    Published<std::optional<std::string>> inlineFeedback{std::nullopt};
    Published<std::int64_t> ownershipRevision{0};
    // Answers of the den's requests hold this weakly, so none lands after the den is gone.
    std::shared_ptr<const bool> lifetime = std::make_shared<const bool>(true);
    // (end redeem strip)
};

}  // namespace nappaw
