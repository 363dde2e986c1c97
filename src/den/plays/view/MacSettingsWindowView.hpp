#pragma once
// The desktop settings window's content: a fixed 440 x 520 field page scrolling one column:
// the header with its close button, the fish row with the way into the shelves, the stretch
// row, the settings rows (wand key, haptics, language, cross-device walking, hiding in full
// screen, pass-through, hiding from the desktop, the watch, clipboard pairing, statistics),
// the note and the cat tree's reset. Every control reads and writes its owner through the
// model; rows appear, retitle and grey out as the owners publish.
#include <functional>
#include <map>
#include <memory>

#include <QWidget>

#include "base/Published.hpp"
#include "den/plays/MacSettingsWindowModel.hpp"
#include "paper/view/PaperEnvironment.hpp"

class QAbstractButton;
class QLabel;
class QPushButton;
class QScrollArea;

namespace nappaw {

class MacCalmRow;
class MacHapticStrengthChips;
class MacLanguageManager;
class MacModifierKeyChips;
class MacSettingsSwitch;

class MacSettingsWindowView final : public QWidget {
public:
    static constexpr int kWidth = 440;
    static constexpr int kHeight = 520;
    static constexpr int kPadding = 24;
    static constexpr int kSpacing = 14;

    using Maker = std::function<QWidget*(QWidget* parent)>;

    // languagePicker: the language row's picker over the shared language manager (none: the
    // row has no control). dismiss: closes the window (none: closes this widget's window).
    MacSettingsWindowView(MacSettingsWindowModel::Services services, PaperEnvironment environment,
                          Maker languagePicker = {}, std::function<void()> dismiss = {}, QWidget* parent = nullptr);
    ~MacSettingsWindowView() override;

    MacSettingsWindowModel& model() const { return *model_; }
    QScrollArea* scrollArea() const { return scroll_; }
    QAbstractButton* closeButton() const { return close_; }
    MacCalmRow* fishRow() const { return fishRow_; }
    QAbstractButton* shelvesButton() const { return shelves_; }
    MacCalmRow* stretchRow() const { return stretchRow_; }
    QPushButton* stretchButton() const { return stretchButton_; }
    // The settings row; hidden rows exist but are not visible.
    MacCalmRow* row(SettingsWindowRow row) const;
    MacModifierKeyChips* modifierChips() const { return modifierChips_; }
    MacHapticStrengthChips* hapticChips() const { return hapticChips_; }
    MacSettingsSwitch* rowSwitch(SettingsWindowRow row) const;
    QAbstractButton* pairingButton() const { return pairing_; }
    QLabel* footnote() const { return footnote_; }
    QAbstractButton* resetTreeButton() const { return resetTree_; }
    // The rows shown now, top to bottom.
    std::vector<SettingsWindowRow> shownRows() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    std::unique_ptr<MacSettingsWindowModel> model_;
    std::function<void()> dismiss_;
    QScrollArea* scroll_ = nullptr;
    QAbstractButton* close_ = nullptr;
    MacCalmRow* fishRow_ = nullptr;
    QAbstractButton* shelves_ = nullptr;
    MacCalmRow* stretchRow_ = nullptr;
    QPushButton* stretchButton_ = nullptr;
    std::map<SettingsWindowRow, MacCalmRow*> rows_;
    std::map<SettingsWindowRow, MacSettingsSwitch*> switches_;
    MacModifierKeyChips* modifierChips_ = nullptr;
    MacHapticStrengthChips* hapticChips_ = nullptr;
    QAbstractButton* pairing_ = nullptr;
    QLabel* footnote_ = nullptr;
    QAbstractButton* resetTree_ = nullptr;
    Subscription revision_;
};

// The window the scene registry opens under "mac-settings": the view on a top-level window
// titled "桌面设置", sized to its content and not resizable.
QWidget* makeMacSettingsWindow(MacSettingsWindowModel::Services services, PaperEnvironment environment,
                               MacSettingsWindowView::Maker languagePicker, QWidget* parent = nullptr);
// The same over the shared language manager: the language row's facts and its picker
// (MacLanguagePickerControl) are the manager's; services.language is filled from it.
QWidget* makeMacSettingsWindow(MacSettingsWindowModel::Services services, PaperEnvironment environment,
                               MacLanguageManager& language, QWidget* parent = nullptr);

}  // namespace nappaw
