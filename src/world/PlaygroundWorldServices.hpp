#pragma once
// What the world is built with: the run loop, the tuning store, the random source and the
// system services the app hands it. The world and its behaviour families read them.
#include <functional>
#include <memory>
#include <string_view>

#include "world/MotionClock.hpp"
#include "world/PlaygroundIdleShift.hpp"

namespace nappaw {

class Defaults;
class Diz77ClipCatalog;
class MacGlobalHotKeyRegistry;
class MacMotionParamsStore;
class MovieService;
class NotificationCenter;
class PointerState;
class RandomSource;
class ReduceMotionSetting;
class RunLoop;
class SkinCatalog;
class StageImageLoader;
class SystemIdle;
class V5FallbackNoteSet;
class V5PendingReviewSwitch;

// What the world is built with; everything must outlive it.
struct PlaygroundWorldServices {
    RunLoop& runLoop;
    MovieService& movies;
    MacMotionParamsStore& params;
    RandomSource& random;  // every idle decision draws from it
    ReduceMotionSetting& reduceMotion;
    SystemIdle& systemIdle;  // read by an idle monitor the world creates itself
    const V5PendingReviewSwitch& pendingReview;  // the app's switch of the clips under review
    V5FallbackNoteSet& fallbackNotes;            // the app's record of v5 clip fallbacks
    // The clip catalog of a skin id (the app passes its catalog cache).
    std::function<std::shared_ptr<const Diz77ClipCatalog>(std::string_view skinID)> catalogForSkin;
    Defaults* standardDefaults = nullptr;  // none: settings are neither read nor written
    NotificationCenter* notifications = nullptr;  // the tuning-change notice
    MacGlobalHotKeyRegistry* hotKeys = nullptr;   // none: no pass-through hot key
    const SkinCatalog* skins = nullptr;           // none: the cat "builtin.77art"
    StageImageLoader* imageLoader = nullptr;
    MotionFrameLinkFactory frameLinks{};  // none: timer frames on runLoop
    // The system's pointer buttons, for the drag-release safety net; none: the net never fires.
    PointerState* pointer = nullptr;
    // The app's furniture catalog; none: the built-in styles alone.
    const class MacPropCatalog* propCatalog = nullptr;
    // How often a typing streak's come-over (neither forced nor on a text row) climbs the
    // front window's rows instead, 0 … 1.
    static constexpr double kDefaultTypingClimbChance = 0.5;
    double typingClimbChance = kDefaultTypingClimbChance;
    // The idle shift's chances of the desktop plays and of leaving a window top.
    PlaygroundIdleShiftChances idleShiftChances{};
};

}  // namespace nappaw
