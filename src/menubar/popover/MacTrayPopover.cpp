/*
 * Handles the popover's inputs and button presses by updating plain state, then bumps a revision
 * counter that tells the view to read everything again. Timed sequences run as chains of one-shot
 * timers held in three handles, and a sequence is stopped by cancelling its handle. Movement is
 * separate: springs are given a target and a start time, and a repeating ticker bumps a second
 * counter until they rest. Work outside the popover goes through the actions service, and the
 * popover closes through the dismiss callback.
 */
#include "menubar/popover/MacTrayPopover.hpp"

#include <algorithm>
#include <utility>

#include "base/Defaults.hpp"
#include "base/Text.hpp"
#include "platform/ReduceMotionSetting.hpp"

namespace nappaw {

namespace {
std::string trayPopoverDrinkLine(DrinkSource source, std::int64_t todayWaterML, WaterUnit unit) {
    if (source != DrinkSource::water) return drinkPetLine(source);
    std::string line = localized("今天 %@ 了。水碗见底一半。", "探头纸窗 77 台词：刚记喝水");
    // A text without the placeholder is returned unchanged, since replace() with npos as its
    // position would throw.
    if (const auto at = line.find("%@"); at != std::string::npos)
        line.replace(at, 2, trayAmountWithUnit(unit, todayWaterML));
    return line;
}
}  // namespace

MacTrayPopover::MacTrayPopover(MacTrayPopoverServices services, std::function<void(MacDenCategory)> onOpenDen,
                               std::function<void()> dismiss)
    : services_(std::move(services)), onOpenDen_(std::move(onOpenDen)), dismiss_(std::move(dismiss)) {
    // Snaps the springs to the hidden pose, so the first peek-in starts from there.
    setPetState(false, false, PetMotion::jump);
}

MacTrayPopover::~MacTrayPopover() = default;

// --- inputs ---

void MacTrayPopover::setSnapshot(const TrayPopoverSnapshot& snapshot) {
    // Equal input returns early, so feeding the same snapshot again causes no repaint. The other
    // setters follow the same rule.
    if (snapshot == snapshot_) return;
    snapshot_ = snapshot;
    changed();
}

void MacTrayPopover::setFish(const TrayFishState& fish) {
    if (fish == fish_) return;
    fish_ = fish;
    changed();
}

void MacTrayPopover::setUpdate(const TrayUpdateState& update) {
    if (update == update_) return;
    update_ = update;
    changed();
}

void MacTrayPopover::setAwaitingArrivalForStretch(bool awaiting) {
    if (awaiting == awaitingStretch_) return;
    awaitingStretch_ = awaiting;
    changed();
}

bool MacTrayPopover::reduceMotion() const { return services_.reduceMotion.reduceMotion().value(); }

bool MacTrayPopover::unitOz() const { return waterUnitIsOzPreferred(&services_.standardDefaults, nullptr); }

std::string MacTrayPopover::effectiveSkinID() const {
    // Without a resolver the built-in skin is assumed, which also lets the blink run.
    if (!services_.effectiveSkinID) return std::string(kTrayBuiltinSkinID);
    return services_.effectiveSkinID();
}

// --- what the sections show ---

std::vector<TraySection> MacTrayPopover::sections() const {
    std::vector<TraySection> out{TraySection::peek, TraySection::tiles};
    if (!expandedTile_) {
        out.push_back(TraySection::statusLine);
        out.push_back(TraySection::quickActions);
        if (trayShowsUpdateStrip(update_)) out.push_back(TraySection::updateStrip);
        out.push_back(TraySection::denButton);
    } else {
        out.push_back(TraySection::denLink);
    }
    out.push_back(TraySection::bottomBar);
    return out;
}

TrayTileStat MacTrayPopover::tileStat(ExpandedTile tile) const {
    std::optional<std::string_view> language;
    // The view points into the string kept in services_, so no temporary is involved.
    if (services_.firstPreferredLanguage) language = *services_.firstPreferredLanguage;
    return trayTileStat(tile, snapshot_, waterUnit(), flashWaterDone_, language);
}

std::array<TrayQuickButton, 4> MacTrayPopover::quickButtons() const {
    return trayQuickButtons(snapshot_, awaitingStretch_, waterUnit());
}

TrayWaterCard MacTrayPopover::waterCard() const {
    return trayWaterCard(snapshot_, selectedDrinkSource_, selectedDrinkAmount_, waterUnit());
}

// --- lifecycle ---

void MacTrayPopover::resetTransientState() {
    // Stops the sequences before clearing what they write, so no old timer can change the fresh
    // state. The drink selection is kept, and changed() is left to the callers, which set the
    // pet's pose first.
    animTask_.cancel();
    blinkTask_.cancel();
    drinkTask_.cancel();
    expandedTile_.reset();
    morph_ = {};
    morphProgress_.snap(1);
    flashWaterDone_ = false;
    blinkOverlay_.reset();
    recentDrinkLine_.reset();
}

void MacTrayPopover::popoverDidAppear() {
    resetTransientState();
    // With reduced motion the pet is in place at once, and neither the peek-in nor the blink that
    // follows it is scheduled.
    if (reduceMotion()) {
        setPetState(true, false, PetMotion::jump);
    } else {
        setPetState(false, false, PetMotion::jump);
        animTask_ = services_.loop.schedule(kPeekInDelaySeconds, [this] { runPeekIn(); });
    }
    changed();
}

void MacTrayPopover::popoverDidShow() {
    // During the 0.035 s peek-in delay peekedIn_ is still false, so a show report then restarts
    // the sequence. The reset cancels the earlier timer, leaving one peek-in.
    if (peekedIn_) return;
    popoverDidAppear();
}

void MacTrayPopover::popoverDidHide() {
    resetTransientState();
    setPetState(false, false, PetMotion::jump);
    changed();
}

void MacTrayPopover::runPeekIn() {
    setPetState(true, happyBounce_, PetMotion::spring);
    changed();
    // The blink images are used for the built-in skin only. For another skin the handle is ended
    // here, so isPeekInRunning() does not stay true.
    if (effectiveSkinID() != kTrayBuiltinSkinID) {
        animTask_.cancel();
        return;
    }
    animTask_ = services_.loop.schedule(kBlinkAfterPeekSeconds, [this] {
        animTask_.cancel();
        startBlink();
    });
}

// --- blink ---

void MacTrayPopover::cancelBlink() {
    blinkTask_.cancel();
    // Repaints only if an overlay was showing, so cancelling an idle blink costs nothing.
    if (blinkOverlay_) {
        blinkOverlay_.reset();
        changed();
    }
}

void MacTrayPopover::startBlink() {
    cancelBlink();
    blinkStep(0);
}

void MacTrayPopover::blinkStep(int step) {
    struct Step {
        std::string_view image;
        double seconds;
    };
    static constexpr Step kSteps[] = {{kTrayBlinkHalf, kBlinkHalfSeconds},
                                      {kTrayBlinkClosed, kBlinkClosedSeconds},
                                      {kTrayBlinkHalf, kBlinkHalfSeconds}};
    if (step >= static_cast<int>(std::size(kSteps))) {
        blinkTask_.cancel();
        blinkOverlay_.reset();
        changed();
        return;
    }
    blinkOverlay_ = std::string(kSteps[step].image);
    changed();
    blinkTask_ = services_.loop.schedule(kSteps[step].seconds, [this, step] { blinkStep(step + 1); });
}

// --- tiles and cards ---

void MacTrayPopover::toggleTile(ExpandedTile tile) {
    // Pressing the open tile closes it; pressing another switches straight to that one. With water
    // open, water gives none and stand gives stand.
    const std::optional<ExpandedTile> next =
        expandedTile_ == tile ? std::nullopt : std::optional<ExpandedTile>(tile);
    const double now = services_.loop.uptimeSeconds();
    // Must be read before expandedTile_ is overwritten below, or the morph would start and end at
    // the same layout.
    morph_ = {expandedTile_, next, 1};
    if (reduceMotion()) {
        morphProgress_.snap(1);
    } else {
        // A change while the shapes still move starts over from the layout now asked to leave.
        morphProgress_.snap(0);
        morphProgress_.setTarget(1, now);
    }
    expandedTile_ = next;
    changed();
    ensureFrameTicker();
}

void MacTrayPopover::collapseOpenTile() {
    if (expandedTile_) toggleTile(*expandedTile_);
}

void MacTrayPopover::selectDrinkSource(DrinkSource source) {
    selectedDrinkSource_ = source;
    // An amount adjusted for the previous drink is dropped, as each kind starts from its own
    // default.
    selectedDrinkAmount_ = drinkDefaultAmountML(source);
    changed();
}

void MacTrayPopover::adjustDrinkAmount(int steps) {
    selectedDrinkAmount_ = waterAdjustedAmountML(waterUnit(), selectedDrinkAmount_, steps);
    changed();
}

void MacTrayPopover::logDrink(DrinkSource source, std::optional<std::int64_t> amountML) {
    // The action comes first because it returns the day's new total, which the pet's line quotes.
    const std::int64_t todayWaterML = services_.actions.drinkLogged(source, amountML);
    recentDrinkLine_ = trayPopoverDrinkLine(source, todayWaterML, waterUnit());
    // The drink flash.
    animTask_.cancel();
    // A second drink during the flash restarts it. Otherwise the first drink's timer would clear
    // the tick early.
    drinkTask_.cancel();
    flashWaterDone_ = true;
    const bool reduce = reduceMotion();
    // Up at once (a pet still springing up keeps its spring), then squashed by the pop spring.
    if (!peekedIn_) setPetState(true, happyBounce_, PetMotion::jump);
    if (!reduce) setPetState(true, true, PetMotion::spring);
    changed();
    // Reduced motion has no bounce, so the flash lasts 0.44 s. The other path waits 0.16 s for the
    // bounce and then 0.44 s, 0.60 s in all.
    if (reduce) {
        drinkTask_ = services_.loop.schedule(kWaterFlashSeconds, [this] {
            drinkTask_.cancel();
            flashWaterDone_ = false;
            changed();
        });
        return;
    }
    drinkTask_ = services_.loop.schedule(kBounceSeconds, [this] {
        // Releases the squash but keeps peekedIn_ as it is now.
        setPetState(peekedIn_, false, PetMotion::spring);
        changed();
        if (effectiveSkinID() == kTrayBuiltinSkinID) startBlink();
        // Reuses the same handle, so the flash counts as running until this second timer ends.
        drinkTask_ = services_.loop.schedule(kWaterFlashSeconds, [this] {
            drinkTask_.cancel();
            flashWaterDone_ = false;
            changed();
        });
    });
}

void MacTrayPopover::confirmDrink() {
    logDrink(selectedDrinkSource_, selectedDrinkAmount_);
    // toggleTile() closes the card only while water is the open tile; called with it closed, this
    // would open it. The stand actions below depend on their own card in the same way.
    toggleTile(ExpandedTile::water);
}

void MacTrayPopover::markStoodUp() {
    services_.actions.resetSedentaryStreak();
    services_.actions.recordStandNow();
    recentDrinkLine_ = localized("走够了。键盘还你。", "Mac 起身后 77 台词");
    changed();
    toggleTile(ExpandedTile::stand);
}

void MacTrayPopover::pauseRemindersForAnHour() {
    services_.actions.pauseRemindersForAnHour();
    toggleTile(ExpandedTile::stand);
}

void MacTrayPopover::startStretchTogether() {
    if (awaitingStretch_) return;
    // The popover is asked to close before the stretch opens, the same order as in
    // triggerQuickAction().
    dismiss();
    services_.actions.openStretch();
}

// --- quick actions and bottom bar ---

void MacTrayPopover::triggerQuickAction(TrayQuickSlot slot) {
    // Built from the current state at the moment of the press, so the command run is the one the
    // slot stands for now. The slot's value is used as the index and must stay within the four
    // buttons.
    const auto buttons = quickButtons();
    const TrayQuickButton& button = buttons[static_cast<std::size_t>(slot)];
    if (!button.enabled) return;
    switch (button.command) {
        // No amount is passed, so the amount chosen in the water card is not used.
        case TrayQuickCommand::logWater: logDrink(DrinkSource::water, std::nullopt); return;
        case TrayQuickCommand::showPetOnDesktop: showPetOnDesktop(); return;
        case TrayQuickCommand::stopWand:
            services_.actions.stopManualWand();
            dismiss();
            return;
        case TrayQuickCommand::startWand:
            services_.actions.startManualWand(kWandSeconds);
            dismiss();
            return;
        case TrayQuickCommand::callPetOver:
            services_.actions.callPetOver(true);
            dismiss();
            return;
        case TrayQuickCommand::openStretch:
            dismiss();
            services_.actions.openStretch();
            return;
        case TrayQuickCommand::none: return;
        // Resuming and pausing leave the popover open, unlike the wand, pet and stretch commands.
        case TrayQuickCommand::resumeReminders: services_.actions.resumeReminders(); return;
        case TrayQuickCommand::pauseReminders: services_.actions.pauseRemindersForAnHour(); return;
    }
}

void MacTrayPopover::showPetOnDesktop() {
    services_.actions.setManuallyHidden(false);
    // The override is set only when a fullscreen app or screen sharing is reported. The visibility
    // flags are written before the two refresh calls below.
    if (services_.actions.isFullscreenOrSharing()) services_.actions.setManualOverrideFullscreen(true);
    services_.actions.refreshSkinMotionState(false);
    services_.actions.refreshExecutionPowerState();
    dismiss();
}

void MacTrayPopover::toggleDesktopVisibility() {
    // The button only exists while the pet is here; it does what its title said.
    if (!snapshot_.isOnMac) return;
    if (snapshot_.isPlaygroundHidden) {
        showPetOnDesktop();
        return;
    }
    services_.actions.interruptPlayForSession();
    dismiss();
}

void MacTrayPopover::togglePassThrough() { services_.actions.togglePassThrough(); }

void MacTrayPopover::quit() { services_.actions.quitApplication(); }

// --- update strip and den ---

void MacTrayPopover::performUpdatePrimaryAction() { services_.actions.performUpdatePrimaryAction(); }

void MacTrayPopover::dismissUpdateVersion() { services_.actions.dismissCurrentUpdateVersion(); }

void MacTrayPopover::openDen() {
    // Closes the popover first, even when no den callback was given.
    dismiss();
    if (onOpenDen_) onOpenDen_(MacDenCategory::pets);
}

void MacTrayPopover::dismiss() {
    if (dismiss_) dismiss_();
}

// --- motion ---

void MacTrayPopover::setPetState(bool peekedIn, bool happyBounce, PetMotion motion) {
    // The flags take their final values at once, while the drawn values follow through the
    // springs. A jump needs no ticker, and callers must call changed() themselves.
    peekedIn_ = peekedIn;
    happyBounce_ = happyBounce;
    const TrayPetPose pose = trayPetPose(peekedIn, happyBounce);
    const double now = services_.loop.uptimeSeconds();
    const std::pair<PaperSpringValue*, double> values[] = {
        {&petScaleX_, pose.scaleX}, {&petScaleY_, pose.scaleY}, {&petOffsetY_, pose.offsetY}, {&petOpacity_, pose.opacity}};
    for (const auto& [value, target] : values) {
        switch (motion) {
            case PetMotion::jump:
                value->snap(target);
                break;
            case PetMotion::spring:
                value->setTarget(target, now);
                break;
        }
    }
    if (motion == PetMotion::spring) ensureFrameTicker();
}

TrayPetPose MacTrayPopover::petPoseAt(double uptime) const {
    // Starts from the target pose, then replaces the four sprung values with where they are at
    // this time.
    TrayPetPose pose = trayPetPose(peekedIn_, happyBounce_);
    pose.scaleX = petScaleX_.value(uptime);
    pose.scaleY = petScaleY_.value(uptime);
    pose.offsetY = petOffsetY_.value(uptime);
    // The pop spring overshoots, so opacity could pass 1 without the clamp.
    pose.opacity = std::clamp(petOpacity_.value(uptime), 0.0, 1.0);
    return pose;
}

MacTrayPopover::TileMorph MacTrayPopover::tileMorphAt(double uptime) const {
    TileMorph morph = morph_;
    // Progress is not clamped, so it can go slightly past 1 before it settles.
    morph.progress = morphProgress_.value(uptime);
    return morph;
}

bool MacTrayPopover::isAnimating(double uptime) const {
    return morphProgress_.isMoving(uptime) || petScaleX_.isMoving(uptime) || petScaleY_.isMoving(uptime) ||
           petOffsetY_.isMoving(uptime) || petOpacity_.isMoving(uptime);
}

void MacTrayPopover::ensureFrameTicker() {
    // One ticker serves the pet and the tile morph. While it is active a new movement simply joins
    // it, and with nothing moving none is started.
    if (frameTicker_.active() || !isAnimating(services_.loop.uptimeSeconds())) return;
    frameTicker_ = services_.loop.scheduleRepeating(kFrameSeconds, [this] { frameTick(); });
}

void MacTrayPopover::frameTick() {
    const double now = services_.loop.uptimeSeconds();
    if (!isAnimating(now)) frameTicker_.cancel();
    // Also runs on the tick that cancels the ticker, so the view draws the resting position once.
    frame_.set(frame_.value() + 1);
}

// The value is only a counter: a new number means the view should read the state again, not what
// changed.
void MacTrayPopover::changed() { revision_.set(revision_.value() + 1); }

}  // namespace nappaw
