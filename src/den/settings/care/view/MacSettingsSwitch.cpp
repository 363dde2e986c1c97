#include "den/settings/care/view/MacSettingsSwitch.hpp"

#include <QHBoxLayout>

#include "paper/view/MacSquishSwitch.hpp"

namespace nappaw {

MacSettingsSwitch::MacSettingsSwitch(std::function<bool()> get, std::function<void(bool)> set,
                                     PaperEnvironment environment, QWidget* parent)
    : QWidget(parent), get_(std::move(get)), set_(std::move(set)), switch_(new MacSquishSwitch(environment, this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(switch_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    value_.set(get_ ? get_() : false);
    switch_->bind(value_, [this](bool on) {
        if (set_) set_(on);
        // The owner may have kept its value (a save that failed): show what it holds.
        refresh();
    });
}

void MacSettingsSwitch::refresh() {
    const bool on = get_ ? get_() : false;
    value_.set(on);
    if (switch_->isChecked() != on) switch_->setChecked(on);
}

void MacSettingsSwitch::setSpokenName(const std::string& name) {
    const QString spoken = QString::fromStdString(name);
    setAccessibleName(spoken);
    switch_->setAccessibleName(spoken);
}

QSize MacSettingsSwitch::sizeHint() const { return switch_->sizeHint(); }

}  // namespace nappaw
