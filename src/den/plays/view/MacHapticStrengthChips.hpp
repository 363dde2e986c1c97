#pragma once
// The trackpad haptic strength picker: one capsule chip per strength ("关闭", "轻柔",
// "明显"), 6 apart, each at least 30 high with 9 points beside its label, which is never
// cut short. The chosen chip is brown with cream text, the others on the hairline fill;
// the capsule is the chip's hit shape. A pick does not change the shown selection: it calls
// onSelect, and the caller sets the selection (the bound form does so through the
// preferences, whose change comes back here). A press squashes the chip without the press
// feedback, because choosing a strength plays its own preview.
#include <array>
#include <functional>

#include <QAbstractButton>
#include <QWidget>

#include "base/Published.hpp"
#include "paper/view/PaperEnvironment.hpp"
#include "platform/MacHapticPattern.hpp"

namespace nappaw {

class MacHapticPreferences;

class MacHapticStrengthChips final : public QWidget {
public:
    static constexpr int kSpacing = 6;
    static constexpr int kPaddingH = 9;
    static constexpr int kMinHeight = 30;

    MacHapticStrengthChips(MacHapticStrength selection, std::function<void(MacHapticStrength)> onSelect,
                           PaperEnvironment environment, QWidget* parent = nullptr);
    // Shows the preferences' strength; a pick calls MacHapticPreferences::setStrength (store
    // and, unless off, a preview cue).
    MacHapticStrengthChips(MacHapticPreferences& preferences, PaperEnvironment environment, QWidget* parent = nullptr);

    void setSelection(MacHapticStrength strength);
    MacHapticStrength selection() const { return selection_; }
    QAbstractButton* chip(MacHapticStrength strength) const;

private:
    MacHapticStrength selection_;
    std::function<void(MacHapticStrength)> onSelect_;
    std::array<QAbstractButton*, 3> chips_{};
    Subscription binding_;
};

}  // namespace nappaw
