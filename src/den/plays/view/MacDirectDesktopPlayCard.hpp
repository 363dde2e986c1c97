#pragma once
// The desk section's card of desktop plays: a switch per play bound to the shared
// capabilities (which store each flip), and the two permissions those plays use with
// their state and, while not granted, a "开启授权" button. Nothing asks for a permission
// until that button is pressed. While the card is shown the capabilities re-read the
// permissions every second; hiding the card stops that.
//
// The audio reaction's switch is enabled only when the system-audio meter has something
// to listen to (asked each time the card is shown); otherwise it is greyed out, still
// showing its stored value, with its usual subtitle.
#include <functional>
#include <memory>

#include <QWidget>

#include "paper/view/PaperEnvironment.hpp"

class QAbstractButton;
class QLabel;

namespace nappaw {

class MacCalmRow;
class MacDirectCapabilities;
class MacDirectPlaysCardModel;
class MacSettingsSwitch;
enum class DirectPlay : int;
enum class DirectPermission : int;

class MacDirectDesktopPlayCard final : public QWidget {
public:
    // systemAudioAvailable: whether the system-audio meter can listen (none: it cannot).
    // requestScreenCapture: the system's screen-capture request, answering whether it is
    // granted now (none: answers what the capabilities hold).
    MacDirectDesktopPlayCard(MacDirectCapabilities& capabilities, std::function<bool()> systemAudioAvailable,
                             PaperEnvironment environment, QWidget* parent = nullptr,
                             std::function<bool()> requestScreenCapture = {});
    ~MacDirectDesktopPlayCard() override;

    MacDirectPlaysCardModel& model() const { return *model_; }
    MacCalmRow* playRow(DirectPlay play) const;
    MacSettingsSwitch* playSwitch(DirectPlay play) const;
    // The permission row's parts: its status word ("已授权"/"未授权") and its grant button
    // (hidden while granted).
    QLabel* permissionStatus(DirectPermission permission) const;
    QAbstractButton* grantButton(DirectPermission permission) const;
    QWidget* permissionRow(DirectPermission permission) const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Parts;
    void refresh();

    std::unique_ptr<MacDirectPlaysCardModel> model_;
    std::unique_ptr<Parts> parts_;
};

}  // namespace nappaw
