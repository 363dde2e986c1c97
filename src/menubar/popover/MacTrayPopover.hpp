#pragma once
// The tray popover's state and behaviour, below its widgets: which tile is open, the drink
// picker, the peek-in, blink and drink flash sequences (run-loop timers), the springs the
// view draws with, and what every button does. The view reads it and repaints when
// `revision` moves; it writes nothing into the menu state.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/Published.hpp"
#include "base/RunLoop.hpp"
#include "den/MacDenCategory.hpp"
#include "menubar/popover/TrayPopoverActions.hpp"
#include "menubar/popover/TrayPopoverInputs.hpp"
#include "menubar/popover/TrayPopoverTexts.hpp"
#include "paper/PaperSpring.hpp"

namespace nappaw {

class Defaults;
class ReduceMotionSetting;

struct MacTrayPopoverServices {
    RunLoop& loop;
    TrayPopoverActions& actions;
    // The desktop's reduce-motion preference, as the world reads it.
    const ReduceMotionSetting& reduceMotion;
    // The standard suite: "me.unitOz".
    const Defaults& standardDefaults;
    // The skin actually shown: the chosen one resolved, the cat when it cannot walk.
    std::function<std::string()> effectiveSkinID;
    // The user's first preferred language ("zh_CN", "en"); none when unknown.
    std::optional<std::string> firstPreferredLanguage;
};

// The popover's sections, top to bottom.
enum class TraySection : std::uint8_t { peek, tiles, statusLine, quickActions, updateStrip, denButton, denLink, bottomBar };

class MacTrayPopover {
public:
    using ExpandedTile = TrayTile;

    // Timings of the sequences (seconds).
    static constexpr double kPeekInDelaySeconds = 0.035;
    static constexpr double kBlinkAfterPeekSeconds = 0.38;
    static constexpr double kBlinkHalfSeconds = 0.075;
    static constexpr double kBlinkClosedSeconds = 0.145;
    static constexpr double kBounceSeconds = 0.16;
    static constexpr double kWaterFlashSeconds = 0.44;
    // The pet's pop (peek-in, drink bounce) overshoots; the tile morph barely does.
    static constexpr PaperSpringParameters kPopSpring{0.32, 0.55};
    static constexpr PaperSpringParameters kTileSpring{0.34, 0.78};
    // Redraw rate while a spring moves.
    static constexpr double kFrameSeconds = 1.0 / 60;
    static constexpr double kWandSeconds = 10;
    // Layout figures the view uses (points).
    static constexpr double kWidthPt = 328;
    static constexpr double kPaddingPt = 16;
    static constexpr double kSpacingPt = 14;
    static constexpr double kPeekHeightPt = 132;

    // onOpenDen: opens the den at a category; dismiss: closes the popover (either may be empty).
    MacTrayPopover(MacTrayPopoverServices services, std::function<void(MacDenCategory)> onOpenDen,
                   std::function<void()> dismiss);
    ~MacTrayPopover();
    MacTrayPopover(const MacTrayPopover&) = delete;
    MacTrayPopover& operator=(const MacTrayPopover&) = delete;

    RunLoop& loop() const { return services_.loop; }
    const ReduceMotionSetting& reduceMotionSetting() const { return services_.reduceMotion; }

    // --- inputs ---
    void setSnapshot(const TrayPopoverSnapshot& snapshot);
    void setFish(const TrayFishState& fish);
    void setUpdate(const TrayUpdateState& update);
    void setAwaitingArrivalForStretch(bool awaiting);
    const TrayPopoverSnapshot& snapshot() const { return snapshot_; }
    const TrayFishState& fish() const { return fish_; }
    const TrayUpdateState& update() const { return update_; }
    bool isAwaitingArrivalForStretch() const { return awaitingStretch_; }

    // Moves on every change of what the view shows (texts, sections, buttons).
    const Published<std::uint64_t>& revision() const { return revision_; }
    // Moves every frame while a spring moves: only the drawing changes.
    const Published<std::uint64_t>& frame() const { return frame_; }

    // --- state ---
    std::optional<ExpandedTile> expandedTile() const { return expandedTile_; }
    DrinkSource selectedDrinkSource() const { return selectedDrinkSource_; }
    std::int64_t selectedDrinkAmount() const { return selectedDrinkAmount_; }
    bool peekedIn() const { return peekedIn_; }
    bool happyBounce() const { return happyBounce_; }
    const std::optional<std::string>& blinkOverlay() const { return blinkOverlay_; }
    const std::optional<std::string>& recentDrinkLine() const { return recentDrinkLine_; }
    bool flashWaterDone() const { return flashWaterDone_; }
    bool isPeekInRunning() const { return animTask_.active(); }
    bool isBlinkRunning() const { return blinkTask_.active(); }
    bool isDrinkFlashRunning() const { return drinkTask_.active(); }
    bool reduceMotion() const;
    bool unitOz() const;
    WaterUnit waterUnit() const { return unitOz() ? WaterUnit::oz : WaterUnit::ml; }
    std::string effectiveSkinID() const;

    // --- what the sections show ---
    std::vector<TraySection> sections() const;
    TrayTileStat tileStat(ExpandedTile tile) const;
    TrayPeekPose peekPose() const { return trayPeekPose(effectiveSkinID()); }
    std::string peekPlaceText() const { return trayPeekPlaceText(snapshot_); }
    std::optional<std::string> peekSittingText() const { return trayPeekSittingText(snapshot_); }
    std::string peekLine() const { return trayPeekLine(snapshot_, recentDrinkLine_, waterUnit()); }
    std::array<TrayQuickButton, 4> quickButtons() const;
    std::string fishPillText() const { return trayFishPillText(snapshot_, fish_); }
    std::string reminderText() const { return trayReminderText(snapshot_); }
    TrayBottomBar bottomBar() const { return trayBottomBar(snapshot_); }
    TrayStandCard standCard() const { return trayStandCard(snapshot_); }
    TrayWaterCard waterCard() const;
    TrayStretchCard stretchCard() const { return trayStretchCard(snapshot_, awaitingStretch_); }
    std::optional<TrayUpdateStrip> updateStrip() const { return trayUpdateStrip(update_); }
    bool denButtonHasRedDot() const { return update_.hasUpdateBadge; }

    // --- lifecycle ---
    void popoverDidAppear();
    // The window was shown: pops the pet up again unless it already is.
    void popoverDidShow();
    void popoverDidHide();

    // --- tiles and cards ---
    void toggleTile(ExpandedTile tile);
    void collapseOpenTile();
    void startBlink();
    void selectDrinkSource(DrinkSource source);
    void adjustDrinkAmount(int steps);
    // No amount: the kind's own default (the quick drink button).
    void logDrink(DrinkSource source, std::optional<std::int64_t> amountML);
    // The water card's confirm button: logs the chosen drink and closes the card.
    void confirmDrink();
    void markStoodUp();
    void pauseRemindersForAnHour();
    // The stretch card's button; nothing while the pet is on its way.
    void startStretchTogether();

    // --- quick actions and bottom bar ---
    void triggerQuickAction(TrayQuickSlot slot);
    void showPetOnDesktop();
    void toggleDesktopVisibility();
    void togglePassThrough();
    void quit();

    // --- update strip and den ---
    void performUpdatePrimaryAction();
    void dismissUpdateVersion();
    void openDen();

    // --- motion ---
    // Where the pet stands at this uptime (springs applied).
    TrayPetPose petPoseAt(double uptime) const;
    // The tile morph: the layout it comes from and goes to, and how far (0...~1) it is.
    struct TileMorph {
        std::optional<ExpandedTile> from;
        std::optional<ExpandedTile> to;
        double progress = 1;
        friend bool operator==(const TileMorph&, const TileMorph&) = default;
    };
    TileMorph tileMorphAt(double uptime) const;
    bool isAnimating(double uptime) const;

private:
    void changed();
    void dismiss();
    enum class PetMotion : std::uint8_t { jump, spring };
    void setPetState(bool peekedIn, bool happyBounce, PetMotion motion);
    void cancelBlink();
    void resetTransientState();
    void runPeekIn();
    void blinkStep(int step);
    void ensureFrameTicker();
    void frameTick();

    MacTrayPopoverServices services_;
    std::function<void(MacDenCategory)> onOpenDen_;
    std::function<void()> dismiss_;

    TrayPopoverSnapshot snapshot_;
    TrayFishState fish_;
    TrayUpdateState update_;
    bool awaitingStretch_ = false;

    std::optional<ExpandedTile> expandedTile_;
    DrinkSource selectedDrinkSource_ = DrinkSource::water;
    std::int64_t selectedDrinkAmount_ = 250;
    bool peekedIn_ = false;
    bool happyBounce_ = false;
    std::optional<std::string> blinkOverlay_;
    std::optional<std::string> recentDrinkLine_;
    bool flashWaterDone_ = false;
    TimerHandle animTask_;
    TimerHandle blinkTask_;
    TimerHandle drinkTask_;

    PaperSpringValue petScaleX_{kPopSpring};
    PaperSpringValue petScaleY_{kPopSpring};
    PaperSpringValue petOffsetY_{kPopSpring};
    PaperSpringValue petOpacity_{kPopSpring};
    TileMorph morph_;
    PaperSpringValue morphProgress_{kTileSpring, 1};
    TimerHandle frameTicker_;

    Published<std::uint64_t> revision_{0};
    Published<std::uint64_t> frame_{0};
};

}  // namespace nappaw
