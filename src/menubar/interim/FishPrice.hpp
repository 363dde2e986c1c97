#pragma once
// The fish pill: the fish glyph and a short text on a rounded pill. This is the value the
// tray fills in; the view draws the glyph and the text from it. The full pill (lock, info
// dot, trailing badge, interactive tip) comes with the fish economy; these fields are the
// ones the tray sets, with the values it uses as defaults.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace nappaw {

struct FishPrice {
    enum class Size : std::uint8_t { compact, regular, prominent };

    std::optional<std::int64_t> amount;
    std::optional<std::string> prefix;
    std::optional<std::string> suffix;
    // Shown in place of the amount.
    std::optional<std::string> customText;
    Size size = Size::regular;
    bool showLock = false;
    bool showInfoDot = false;
    std::optional<std::string> trailingBadge;
    bool hoverTipEnabled = true;
    bool interactiveTip = true;
    double iconRotationDegrees = 0;
    double iconScale = 1;
    std::function<void()> onTap;

    // The text beside the glyph: the custom text, else prefix, amount and suffix (an absent
    // amount shows nothing between them).
    std::string text() const {
        if (customText) return *customText;
        std::string out = prefix.value_or("");
        if (amount) out += std::to_string(*amount);
        out += suffix.value_or("");
        return out;
    }
};

}  // namespace nappaw
