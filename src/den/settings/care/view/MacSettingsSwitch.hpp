#pragma once
// The settings pages' switch: the kit's squish switch whose value comes from a getter and
// whose flips go to a setter, so the switch never owns the setting. Call refresh() when
// the owner published a change (the knob then moves at once). Spoken by the row's title
// when placed in a MacCalmRow, or by the name given here.
#include <functional>
#include <string>

#include <QWidget>

#include "base/Published.hpp"
#include "paper/view/PaperEnvironment.hpp"

namespace nappaw {

class MacSquishSwitch;

class MacSettingsSwitch final : public QWidget {
public:
    MacSettingsSwitch(std::function<bool()> get, std::function<void(bool)> set, PaperEnvironment environment,
                      QWidget* parent = nullptr);

    // Reads the getter again.
    void refresh();
    // The name assistive tools read for the switch (a row's title).
    void setSpokenName(const std::string& name);
    bool isOn() const { return value_.value(); }
    MacSquishSwitch& control() const { return *switch_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    std::function<bool()> get_;
    std::function<void(bool)> set_;
    Published<bool> value_{false};
    MacSquishSwitch* switch_;
};

}  // namespace nappaw
