#pragma once
// The den on the tray's accessibility desktop: the den window of the app, opened from the
// tray popover's den button, and what it shows to a screen reader.
#include <QRect>

#include <optional>
#include <string>

#include "e2e/TrayDesktop.hpp"

namespace nappaw::e2e {

inline constexpr const char* kDenTitle = "Lumaro · 桌面小窝";
inline constexpr const char* kDenButton = "打开桌面小窝";

class DenWithHost : public TrayHostTest {
protected:
    // The den window now, if it shows.
    std::optional<XWindowInfo> den();
    std::optional<XWindowInfo> waitForDen(int timeoutMs = kActMs);
    // The popover opened from the icon, its den button pressed; the den that came.
    std::optional<XWindowInfo> openDenFromTray(const nappaw::testing::StatusNotifierProbe& item);
    // Whether a showing element inside `within` has `line` as accessible name or description.
    bool denSays(const std::string& line, const QRect& within);
    // The standard suite's string under `key`.
    std::optional<std::string> storedString(const char* key);
    // Presses the showing control named `name` inside the den; of the first few, one that is
    // not a mere label (a row's title and its switch, or a card's title and its button,
    // carry one name), else the first.
    bool pressInDen(const XWindowInfo& window, const char* name);
    // Puts `text` on the test desktop's clipboard (xclip keeps serving it in the background).
    bool setClipboard(const std::string& text);
};

}  // namespace nappaw::e2e
