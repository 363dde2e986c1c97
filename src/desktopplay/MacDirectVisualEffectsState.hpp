#pragma once
// What the desktop plays draw over other applications' windows: a text line sinking in a
// wave under the pet's paws, a control dipping and tilting as the pet lands on it, a soft
// contact shadow on an icon, a bouncing Dock icon. The other application is never
// touched: the overlay paints the element's place with a colour taken from its picture
// and draws the displaced picture above it in the transparent playground panel.
//
// Rectangles and positions are in the overlay's points: origin at the panel's top-left
// corner, y downward (a positive vertical displacement moves a drawing down). `phase` is
// an effect's normalized age, 0 when it starts and 1 when it is over. A missing picture
// means none could be taken; the overlay then draws only a faint contact shadow. Records
// compare pictures by identity (LayerImage shares its pixels), everything else by value.
//
// Main actor only. Pictures and cover colours may be made elsewhere; records are written
// on the main actor.
#include <cstdint>
#include <functional>
#include <optional>

#include "base/Geometry.hpp"
#include "base/Published.hpp"
#include "platform/LayerImage.hpp"

namespace nappaw {

// An opaque colour painted over an element's real place before its moved picture is drawn.
struct MacDirectRgbaColor {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 255;
    friend constexpr bool operator==(const MacDirectRgbaColor&, const MacDirectRgbaColor&) = default;
};

// Lengths of the timed effects, in seconds: the effects tick ages them by dt / length.
inline constexpr double kTextLineWaveSeconds = 0.58;
inline constexpr double kUiElementDepressSeconds = 0.45;
inline constexpr double kDockBounceSeconds = 0.36;

// A text line sinking in a wave centred under the pet's foot.
struct MacDirectTextLineWaveEffect {
    std::optional<LayerImage> image{};  // the line as it looked before the wave
    Rect playgroundRect{};              // where the line lies
    double footX = 0;                   // the wave's centre
    double phase = 0;
    double maxSink = 0;  // amplitude in points; the deepest sink is about 0.52 of it
    std::optional<MacDirectRgbaColor> coverColor{};
    friend bool operator==(const MacDirectTextLineWaveEffect&, const MacDirectTextLineWaveEffect&) = default;
};

// A control dipping and tilting toward the side the pet stands on.
struct MacDirectUiElementDepressEffect {
    std::optional<LayerImage> image{};
    Rect playgroundRect{};
    double footX = 0;  // which side tilts down
    double phase = 0;
    double maxDepress = 0;  // the drawn depth never exceeds it
    std::optional<MacDirectRgbaColor> coverColor{};
    friend bool operator==(const MacDirectUiElementDepressEffect&, const MacDirectUiElementDepressEffect&) = default;
};

// A desktop icon pushed aside and turned, maybe knocking a neighbour. No play sets it: it
// is only read, compared and cleared, and the overlay does not draw it.
struct MacDirectDesktopIconPushEffect {
    std::optional<LayerImage> image{};
    Rect playgroundRect{};  // the icon's resting place
    Size offset{};          // displacement of the icon's centre
    double angleDegrees = 0;  // clockwise on screen
    std::optional<MacDirectRgbaColor> coverColor{};
    std::optional<LayerImage> neighborImage{};
    std::optional<Rect> neighborRect{};
    Size neighborOffset{};
    double neighborAngleDegrees = 0;
    std::optional<MacDirectRgbaColor> neighborCoverColor{};
    friend bool operator==(const MacDirectDesktopIconPushEffect&, const MacDirectDesktopIconPushEffect&) = default;
};

// A soft shadow where the pet stands on an icon. Not timed: its writer removes it.
struct MacDirectIconStepShadowEffect {
    double centerX = 0;
    double surfaceY = 0;  // the top of what the pet stands on
    double intensity = 0;  // drawn opacity 0.22 × intensity, at most 0.24
    friend bool operator==(const MacDirectIconStepShadowEffect&, const MacDirectIconStepShadowEffect&) = default;
};

// A Dock icon springing after a pat.
struct MacDirectDockBounceEffect {
    std::optional<LayerImage> image{};
    Rect playgroundRect{};
    double phase = 0;
    double maxBounce = 0;  // positive; the icon first dips by at most about 0.46 of it
    friend bool operator==(const MacDirectDockBounceEffect&, const MacDirectDockBounceEffect&) = default;
};

// A progress bar drawn by the system itself. No play sets it: only read and cleared.
struct MacDirectDemoProgressBarEffect {
    Rect playgroundRect{};
    double progress = 0;  // 0...1
    bool completed = false;
    friend bool operator==(const MacDirectDemoProgressBarEffect&, const MacDirectDemoProgressBarEffect&) = default;
};

// Six optional records, one per kind; writing one replaces the previous one of its kind.
// Each is published, so the overlay redraws when one changes; clearing an absent effect
// publishes nothing. The world owns one (drawn over the playground); the Dock-bounce
// overlay owns another that only ever holds a Dock bounce.
class MacDirectVisualEffectsState {
public:
    MacDirectVisualEffectsState() = default;
    MacDirectVisualEffectsState(const MacDirectVisualEffectsState&) = delete;
    MacDirectVisualEffectsState& operator=(const MacDirectVisualEffectsState&) = delete;

    const Published<std::optional<MacDirectTextLineWaveEffect>>& textLineWave() const { return textLineWave_; }
    const Published<std::optional<MacDirectUiElementDepressEffect>>& uiElementDepress() const {
        return uiElementDepress_;
    }
    const Published<std::optional<MacDirectDesktopIconPushEffect>>& desktopIconPush() const {
        return desktopIconPush_;
    }
    const Published<std::optional<MacDirectIconStepShadowEffect>>& iconStepShadow() const { return iconStepShadow_; }
    const Published<std::optional<MacDirectDockBounceEffect>>& dockBounce() const { return dockBounce_; }
    const Published<std::optional<MacDirectDemoProgressBarEffect>>& demoProgressBar() const {
        return demoProgressBar_;
    }

    void setTextLineWave(std::optional<MacDirectTextLineWaveEffect> effect) { textLineWave_.set(std::move(effect)); }
    void setUiElementDepress(std::optional<MacDirectUiElementDepressEffect> effect) {
        uiElementDepress_.set(std::move(effect));
    }
    void setDesktopIconPush(std::optional<MacDirectDesktopIconPushEffect> effect) {
        desktopIconPush_.set(std::move(effect));
    }
    // The shadow has no clear operation: its writer sets nothing itself.
    void setIconStepShadow(std::optional<MacDirectIconStepShadowEffect> effect) {
        iconStepShadow_.set(std::move(effect));
    }
    void setDockBounce(std::optional<MacDirectDockBounceEffect> effect) { dockBounce_.set(std::move(effect)); }
    void setDemoProgressBar(std::optional<MacDirectDemoProgressBarEffect> effect) {
        demoProgressBar_.set(std::move(effect));
    }

    // True when at least one of the six is present.
    bool hasAnyEffect() const;

    // Each clear writes only when an effect is present: an absent one publishes nothing.
    void clearAll();
    void clearTextLineWave();
    void clearUiElementDepress();
    void clearDesktopIconPush();
    void clearDockBounce();
    void clearDemoProgressBar();

    // Called after each change of any of the six records (one call per change).
    [[nodiscard]] Subscription subscribeAny(std::function<void()> fn) const;

private:
    Published<std::optional<MacDirectTextLineWaveEffect>> textLineWave_{std::nullopt};
    Published<std::optional<MacDirectUiElementDepressEffect>> uiElementDepress_{std::nullopt};
    Published<std::optional<MacDirectDesktopIconPushEffect>> desktopIconPush_{std::nullopt};
    Published<std::optional<MacDirectIconStepShadowEffect>> iconStepShadow_{std::nullopt};
    Published<std::optional<MacDirectDockBounceEffect>> dockBounce_{std::nullopt};
    Published<std::optional<MacDirectDemoProgressBarEffect>> demoProgressBar_{std::nullopt};
};

}  // namespace nappaw
