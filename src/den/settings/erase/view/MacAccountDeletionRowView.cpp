/*
 * Draws the erase row and runs its confirmation dialog. Changes of the signers, the busy flag or
 * the outcome line all lead to refresh, which rebuilds the whole content from the deletion object
 * instead of patching single parts. A button press asks that object for an alert, hands it to the
 * confirmer, which may block in a nested event loop, and then reports the answer back. Since the
 * row can be destroyed during that loop, the code after it relies on local copies and guarded
 * pointers.
 */
#include "den/settings/erase/view/MacAccountDeletionRowView.hpp"

#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "den/MacDenViewState.hpp"
#include "den/settings/erase/MacAccountErasePresence.hpp"
#include "paper/view/MacCalmRow.hpp"
#include "paper/view/MacKitButtons.hpp"
#include "paper/view/PaperStyle.hpp"

namespace nappaw {

std::unique_ptr<QMessageBox> makeMacAccountDeletionAlertBox(const MacAccountDeletionAlert& alert, QWidget* parent) {
    auto box = std::make_unique<QMessageBox>(parent);
    box->setIcon(QMessageBox::Critical);
    box->setWindowModality(Qt::ApplicationModal);
    box->setText(paperText(alert.message));
    box->setInformativeText(paperText(alert.informativeText));
    QPushButton* cancel = box->addButton(paperText(alert.cancelTitle), QMessageBox::RejectRole);
    QPushButton* confirm = box->addButton(paperText(alert.confirmTitle), QMessageBox::DestructiveRole);
    // The buttons are told apart by object name, because their visible text is localized;
    // runMacAccountDeletionAlert looks for "confirm".
    cancel->setObjectName(QStringLiteral("cancel"));
    confirm->setObjectName(QStringLiteral("confirm"));
    box->setEscapeButton(cancel);
    box->setDefaultButton(cancel);
    return box;
}

bool runMacAccountDeletionAlert(const MacAccountDeletionAlert& alert, QWidget* parent) {
    // The parent may go while the modal loop runs, and its children with it.
    QPointer<QMessageBox> box = makeMacAccountDeletionAlertBox(alert, parent).release();
    box->exec();
    // The box was destroyed along with its parent, so there is no answer to read and it counts as
    // a refusal.
    if (box.isNull()) return false;
    const QAbstractButton* clicked = box->clickedButton();
    const bool confirmed = clicked != nullptr && clicked->objectName() == QStringLiteral("confirm");
    // Ownership was released from the unique_ptr above, and exec does not delete the box; without
    // this it would linger until its parent goes.
    delete box.data();
    return confirmed;
}

MacAccountDeletionRowView::MacAccountDeletionRowView(MacAccountErasePresence& presence, MacDenViewState& state,
                                                     PaperEnvironment environment,
                                                     MacAccountDeletionConfirmer confirmer, QWidget* parent)
    : QWidget(parent), deletion_(presence, state), state_(&state), confirmer_(std::move(confirmer)) {
    // An empty std::function would throw when called, so the real dialog takes its place here,
    // once.
    if (!confirmer_) confirmer_ = runMacAccountDeletionAlert;
    const MacAccountDeletionRow content = deletion_.row();
    button_ = new MacTextButton(
        content.buttonTitle, true, [this] { requestDeletion(); }, environment);
    row_ = new MacCalmRow(MacAccountDeletionRow::kSymbol, content.title, content.subtitle, true, button_, environment,
                          this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(row_);
    // The three subscriptions are the last members declared and so the first destroyed, which ends
    // their callbacks into this row before its other members go.
    presenceSub_ = presence.subscribeChanges([this] { refresh(); });
    deletingSub_ = state.isDeletingAccount.subscribe([this](const bool&) { refresh(); });
    messageSub_ = state.accountDeleteMessage.subscribe([this](const auto&) { refresh(); });
    // The widgets were built with their texts, but the enabled state and the accessible name are
    // set only in refresh. A row created while an erase runs therefore starts out disabled.
    refresh();
}

MacAccountDeletionRowView::~MacAccountDeletionRowView() = default;

void MacAccountDeletionRowView::refresh() {
    const MacAccountDeletionRow content = deletion_.row();
    row_->titleLabel()->setText(paperText(content.title));
    row_->setSubtitle(content.subtitle);
    button_->setTitle(content.buttonTitle);
    button_->setEnabled(content.buttonEnabled);
    // The button's own text does not say what is deleted, so assistive tools get the row's title.
    button_->setAccessibleName(paperText(content.title));
}

void MacAccountDeletionRowView::requestDeletion() {
    const std::optional<MacAccountDeletionAlert> alert = deletion_.beginConfirmation();
    if (!alert) return;
    // The row may go while the modal loop runs (the den closing its page); then
    // the alert only closes, so a later row can ask again, and nothing is erased.
    QPointer<MacAccountDeletionRowView> self(this);
    // Taken as locals because members cannot be read once the row is gone.
    MacDenViewState* state = state_;
    const std::weak_ptr<const bool> lifetime = state_->lifetime;
    const MacAccountDeletionConfirmer confirmer = confirmer_;  // the row may go while it runs
    const bool confirmed = confirmer(*alert, window());
    if (self) {
        // Only a surviving row passes the answer on; otherwise even a confirming answer is dropped
        // and just the flag is lowered, provided the den's state still exists.
        deletion_.endConfirmation(confirmed);
    } else if (lifetime.lock()) {
        state->showDeleteAccountAlert.set(false);
    }
}

void MacAccountDeletionRowView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refresh();
}

std::function<QWidget*(QWidget* parent)> macAccountDeletionRowMaker(MacAccountErasePresence& presence,
                                                                    MacDenViewState& state,
                                                                    PaperEnvironment environment) {
    // The presence store and the state are captured by reference, so both must outlive the
    // returned maker as well as the rows it creates. The empty confirmer selects the real dialog.
    return [&presence, &state, environment](QWidget* parent) -> QWidget* {
        return new MacAccountDeletionRowView(presence, state, environment, {}, parent);
    };
}

}  // namespace nappaw
