#pragma once
// The language picker a settings row carries at its trailing edge: a compact capsule button naming
// the current choice that opens a menu ("跟随系统", a divider, the fourteen languages; the current one
// ticked), and under it, only while the choice waits for a restart, the "立即重启" text button
// (disabled while a relaunch is under way). The menu is a QMenu, so the tray's application-wide
// menu tracking sees it open.
#include <QIcon>
#include <QWidget>

#include "base/Published.hpp"
#include "paper/view/PaperEnvironment.hpp"

class QAbstractButton;
class QMenu;

namespace nappaw {

class MacCalmRow;
class MacLanguageManager;
class MacTextButton;

class MacLanguagePickerControl final : public QWidget {
public:
    // The manager outlives the control.
    MacLanguagePickerControl(MacLanguageManager& manager, PaperEnvironment environment, QWidget* parent = nullptr);
    ~MacLanguagePickerControl() override;

    MacLanguageManager& manager() const { return manager_; }
    // The capsule that opens the menu.
    QAbstractButton& menuButton() const;
    // The menu as it is filled now: "跟随系统" (data: empty), a separator, then one item per language
    // (data: its code). Only the current choice's item carries the checkmark symbol, as its icon.
    QMenu& menu() const { return *menu_; }
    MacTextButton& relaunchButton() const { return *relaunch_; }

private:
    void refresh();
    void fillMenu();
    void markCurrentItem();

    MacLanguageManager& manager_;
    PaperEnvironment environment_;
    QAbstractButton* button_ = nullptr;
    QMenu* menu_ = nullptr;
    MacTextButton* relaunch_ = nullptr;
    QIcon checkmark_;
    Subscription changes_;
};

// The display-language row of a settings page: a calm row with the globe, "显示语言", the explanation
// languageRowSubtitle() gives (kept current) and the picker at its end.
MacCalmRow* makeLanguageRow(MacLanguageManager& manager, PaperEnvironment environment, QWidget* parent = nullptr);

}  // namespace nappaw
