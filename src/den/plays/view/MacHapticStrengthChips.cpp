/*
 * Shows one chip per haptic strength and marks the chosen one. A click travels out through
 * onSelect_, and the mark moves only when setSelection() is called. In the form bound to the
 * preferences, the click calls setStrength() and the subscription brings the new value back to
 * setSelection(), so the chips follow the stored strength instead of running ahead of it.
 */
#include "den/plays/view/MacHapticStrengthChips.hpp"

#include <QHBoxLayout>

#include "base/Text.hpp"
#include "den/plays/WandKeyLabels.hpp"
#include "den/plays/view/PlaysChip.hpp"
#include "world/MacHapticPreferences.hpp"

namespace nappaw {

namespace {

// The enum value is the slot in chips_, which has three entries, so the values must stay within 0
// to 2.
std::size_t hapticChipIndex(MacHapticStrength strength) { return static_cast<std::size_t>(strength); }

// Each case passes its own literal note to localized(). A value outside the enum passes through
// the switch and gets the plain fallback label, unlocalized.
std::string hapticChipLabel(MacHapticStrength strength) {
    switch (strength) {
        case MacHapticStrength::off: return localized(hapticStrengthLabel(strength), "触控板触感强度选项：关闭（Off）");
        case MacHapticStrength::gentle:
            return localized(hapticStrengthLabel(strength), "触控板触感强度选项：轻柔（默认）");
        case MacHapticStrength::distinct: return localized(hapticStrengthLabel(strength), "触控板触感强度选项：明显");
    }
    return std::string(hapticStrengthLabel(strength));
}

}  // namespace

MacHapticStrengthChips::MacHapticStrengthChips(MacHapticStrength selection,
                                               std::function<void(MacHapticStrength)> onSelect,
                                               PaperEnvironment environment, QWidget* parent)
    : QWidget(parent), selection_(selection), onSelect_(std::move(onSelect)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kSpacing);
    for (const MacHapticStrength strength : kAllHapticStrengths) {
        const std::string label = hapticChipLabel(strength);
        // Choosing a strength plays its own preview: the press gives no feedback of its own.
        auto* chip = new PlaysChip(PlaysChip::Shape::capsule, label, label, false, environment, this);
        // An empty onSelect_ is allowed: the click then does nothing.
        connect(chip, &QAbstractButton::clicked, this, [this, strength] {
            if (onSelect_) onSelect_(strength);
        });
        row->addWidget(chip, 0, Qt::AlignVCenter);
        chips_[hapticChipIndex(strength)] = chip;
    }
    setAccessibleName(QStringLiteral("触控板触感"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Runs after the loop because setSelection() dereferences every chip.
    setSelection(selection);
}

// The delegated constructor finishes first, so the chips exist before the subscription can call
// setSelection(). The preferences are captured by reference and must outlive this widget.
MacHapticStrengthChips::MacHapticStrengthChips(MacHapticPreferences& preferences, PaperEnvironment environment,
                                               QWidget* parent)
    : MacHapticStrengthChips(
          preferences.strength().value(),
          [&preferences](MacHapticStrength strength) { preferences.setStrength(strength); }, environment, parent) {
    binding_ = preferences.strength().subscribe([this](MacHapticStrength strength) { setSelection(strength); });
    // Nothing to feel on this machine: the stored choice shows, greyed, and takes no pick.
    setEnabled(preferences.isAvailable());
}

// Does not call onSelect_, so a value arriving from the preferences is not sent back to them. For
// distinct, the chips get false, false, true. The cast holds because the constructor stores
// nothing but PlaysChip objects.
void MacHapticStrengthChips::setSelection(MacHapticStrength strength) {
    selection_ = strength;
    for (const MacHapticStrength each : kAllHapticStrengths) {
        static_cast<PlaysChip*>(chips_[hapticChipIndex(each)])->setChosen(each == strength);
    }
}

QAbstractButton* MacHapticStrengthChips::chip(MacHapticStrength strength) const {
    return chips_[hapticChipIndex(strength)];
}

}  // namespace nappaw
