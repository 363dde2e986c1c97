#pragma once
// The wand key picker: one round chip per key (Alt, Ctrl, Super, Shift), the chosen one
// brown with cream text, the others on the hairline fill. The chips are laid out by their
// 32-point circles, 6 apart with 6 at both ends, while each takes clicks over a 44 x 44
// square around its circle (neighbours' squares overlap by 6). A press squashes the chip
// and asks for the press feedback. Each chip is spoken by its key's label and reports
// itself checked when chosen.
#include <array>
#include <functional>

#include <QAbstractButton>
#include <QWidget>

#include "base/Published.hpp"
#include "paper/view/PaperEnvironment.hpp"
#include "world/WandInputMonitor.hpp"

namespace nappaw {

class MacModifierKeyChips final : public QWidget {
public:
    static constexpr int kCircle = 32;
    static constexpr int kHitSide = 44;
    static constexpr int kSpacing = 6;
    static constexpr int kPaddingH = 6;

    // Shows `selection`; a pick shows the picked key at once and hands it to `choose`.
    MacModifierKeyChips(WandModifierKey selection, std::function<void(WandModifierKey)> choose,
                        PaperEnvironment environment, QWidget* parent = nullptr);
    // Bound two-way to the monitor's key: a pick calls setModifierKey (which stores it under
    // "mac.wand.modifier.v1"); a change made elsewhere shows at once.
    MacModifierKeyChips(WandInputMonitor& monitor, PaperEnvironment environment, QWidget* parent = nullptr);

    void setSelection(WandModifierKey key);
    WandModifierKey selection() const { return selection_; }
    QAbstractButton* chip(WandModifierKey key) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    void pick(WandModifierKey key);

    WandModifierKey selection_;
    std::function<void(WandModifierKey)> choose_;
    std::array<QAbstractButton*, 4> chips_{};
    Subscription binding_;
};

}  // namespace nappaw
