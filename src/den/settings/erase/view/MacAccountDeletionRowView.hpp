#pragma once
// The erase row: a destructive calm row with the trash symbol, the mode's title
// and subtitle (or the outcome line), and the destructive "删除…" button, which
// asks for confirmation in a modal critical message box. The row redraws when
// the den's erase fields or the store's signers change, and whenever it is
// shown. The box is asked through a confirmer, so tests answer it without a
// modal loop.
#include <functional>
#include <memory>

#include <QWidget>

#include "base/Published.hpp"
#include "den/settings/erase/MacAccountDeletion.hpp"
#include "paper/view/PaperEnvironment.hpp"

class QMessageBox;

namespace nappaw {

class MacCalmRow;
class MacTextButton;

// Shows the alert and answers whether the user chose the confirming button.
using MacAccountDeletionConfirmer = std::function<bool(const MacAccountDeletionAlert& alert, QWidget* parent)>;

// The message box of the alert: critical, application modal, "取消" (Escape,
// and the default so Return never erases) then the destructive "确认删除".
std::unique_ptr<QMessageBox> makeMacAccountDeletionAlertBox(const MacAccountDeletionAlert& alert, QWidget* parent);
// The real confirmer: runs that box modally.
bool runMacAccountDeletionAlert(const MacAccountDeletionAlert& alert, QWidget* parent);

class MacAccountDeletionRowView final : public QWidget {
public:
    // Over the den's state and the presence store (both outlive the row); an
    // empty confirmer runs the real box.
    MacAccountDeletionRowView(MacAccountErasePresence& presence, MacDenViewState& state, PaperEnvironment environment,
                              MacAccountDeletionConfirmer confirmer = {}, QWidget* parent = nullptr);
    ~MacAccountDeletionRowView() override;

    MacAccountDeletion& deletion() { return deletion_; }
    MacCalmRow* row() const { return row_; }
    MacTextButton* button() const { return button_; }

    // The button's action: the confirmation, then (when confirmed) the erase.
    void requestDeletion();
    // Rereads the mode and the den's fields.
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    MacAccountDeletion deletion_;
    MacDenViewState* state_;
    MacAccountDeletionConfirmer confirmer_;
    MacCalmRow* row_ = nullptr;
    MacTextButton* button_ = nullptr;
    Subscription presenceSub_;
    Subscription deletingSub_;
    Subscription messageSub_;
};

// The more group's maker of the row (the group places what it returns).
std::function<QWidget*(QWidget* parent)> macAccountDeletionRowMaker(MacAccountErasePresence& presence,
                                                                    MacDenViewState& state,
                                                                    PaperEnvironment environment);

}  // namespace nappaw
