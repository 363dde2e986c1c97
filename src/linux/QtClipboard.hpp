#pragma once
// The clipboard through QClipboard (the clipboard selection, not the primary selection).
// Needs a QGuiApplication; main thread only.
#include "platform/Clipboard.hpp"

namespace nappaw {

class QtClipboard final : public Clipboard {
public:
    std::optional<std::string> plainText() const override;
};

}  // namespace nappaw
