/*
 * Shows one round chip per wand key, placed by arithmetic instead of a layout. A click goes
 * through pick(), which moves the mark first and then reports the key; in the form bound to the
 * monitor, changes also arrive by subscription and go straight to setSelection(), which reports
 * nothing, so the two directions do not loop.
 */
#include "den/plays/view/MacModifierKeyChips.hpp"

#include "den/plays/WandKeyLabels.hpp"
#include "den/plays/view/PlaysChip.hpp"

namespace nappaw {

namespace {

// Serves both as the slot in chips_ and as the chip's place from the left, so the enum values set
// the visible order.
std::size_t modifierChipIndex(WandModifierKey key) { return static_cast<std::size_t>(key); }

}  // namespace

MacModifierKeyChips::MacModifierKeyChips(WandModifierKey selection, std::function<void(WandModifierKey)> choose,
                                         PaperEnvironment environment, QWidget* parent)
    : QWidget(parent), selection_(selection), choose_(std::move(choose)) {
    // Circles 6 apart with 6 at both ends; each 44-point square reaches 6 beyond its circle.
    const int step = kCircle + kSpacing;
    for (const WandModifierKey key : kAllWandModifierKeys) {
        auto* chip = new PlaysChip(PlaysChip::Shape::round, std::string(wandKeyChipGlyph(key)),
                                   std::string(wandKeyLabel(key)), true, environment, this);
        const int index = static_cast<int>(modifierChipIndex(key));
        // Moves each square back by (44 - 32) / 2 = 6 so that its circle lands on the grid. With a
        // step of 38 the squares start at 0, 38, 76 and 114, and the last ends at 158.
        chip->move(kPaddingH + index * step - (kHitSide - kCircle) / 2, 0);
        connect(chip, &QAbstractButton::clicked, this, [this, key] { pick(key); });
        chips_[modifierChipIndex(key)] = chip;
    }
    setAccessibleName(QStringLiteral("逗猫棒按键"));
    // No layout reports a size for the moved chips, so it is fixed here.
    setFixedSize(sizeHint());
    setSelection(selection);
}

MacModifierKeyChips::MacModifierKeyChips(WandInputMonitor& monitor, PaperEnvironment environment, QWidget* parent)
    : MacModifierKeyChips(
          monitor.modifierKey().value(), [&monitor](WandModifierKey key) { monitor.setModifierKey(key); }, environment,
          parent) {
    // Subscribed once the chips exist. The monitor is held by reference and must outlive this
    // widget.
    binding_ = monitor.modifierKey().subscribe([this](WandModifierKey key) { setSelection(key); });
}

void MacModifierKeyChips::setSelection(WandModifierKey key) {
    selection_ = key;
    for (const WandModifierKey each : kAllWandModifierKeys) {
        static_cast<PlaysChip*>(chips_[modifierChipIndex(each)])->setChosen(each == key);
    }
}

QAbstractButton* MacModifierKeyChips::chip(WandModifierKey key) const { return chips_[modifierChipIndex(key)]; }

// Gives 2 * 6 + 4 * 32 + 3 * 6 = 158 by 44, exactly where the last square ends. The count must
// match the number of keys.
QSize MacModifierKeyChips::sizeHint() const {
    constexpr int count = 4;
    return {2 * kPaddingH + count * kCircle + (count - 1) * kSpacing, kHitSide};
}

void MacModifierKeyChips::pick(WandModifierKey key) {
    setSelection(key);
    if (choose_) choose_(key);
}

}  // namespace nappaw
