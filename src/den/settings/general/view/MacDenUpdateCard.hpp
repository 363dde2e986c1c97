#pragma once
// The more tab's software update entry: a settings row with a check button while nothing
// is on offer, a honey card (paper once postponed) for a new version, a paper card with the
// percentage while it downloads, a mint card with an open button once it is ready. Drawn
// again whenever the updater publishes a phase or a postponed version.
#include <memory>

#include <QWidget>

#include "base/Published.hpp"
#include "den/settings/general/DenUpdateCard.hpp"
#include "paper/PaperInk.hpp"
#include "paper/view/PaperEnvironment.hpp"

class QLabel;
class QVBoxLayout;

namespace nappaw {

class MacCalmRow;
class MacGeneralCapsuleButton;
class MacGeneralTag;
class MacTextButton;

class MacDenUpdateCard final : public QWidget {
public:
    static constexpr double kCornerRadius = 18;
    static constexpr double kPadding = 14;

    // The updater outlives the card.
    MacDenUpdateCard(MacUpdaterControls& updater, PaperEnvironment environment, QWidget* parent = nullptr);
    ~MacDenUpdateCard() override;

    const DenUpdateCardContent& content() const { return content_; }
    // The card's fill; none while it is a plain row.
    std::optional<PaperColor> fill() const;

    // The parts of the current layout (null when the layout has none).
    MacCalmRow* row() const { return row_; }
    MacTextButton* checkButton() const { return checkButton_; }
    QLabel* headlineLabel() const { return headline_; }
    QLabel* summaryLabel() const { return summary_; }
    QLabel* currentVersionLabel() const { return currentVersion_; }
    MacGeneralTag* tag() const { return tag_; }
    MacGeneralCapsuleButton* downloadButton() const { return download_; }
    MacTextButton* notesButton() const { return notes_; }
    MacGeneralCapsuleButton* postponeButton() const { return postpone_; }
    QLabel* noteLabel() const { return note_; }
    MacGeneralCapsuleButton* openButton() const { return open_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    QWidget* buildRow();
    QWidget* buildAvailable();
    QWidget* buildProgress();

    DenUpdateCard card_;
    PaperEnvironment environment_;
    DenUpdateCardContent content_;
    QVBoxLayout* layout_;
    QWidget* body_ = nullptr;
    MacCalmRow* row_ = nullptr;
    MacTextButton* checkButton_ = nullptr;
    QLabel* headline_ = nullptr;
    QLabel* summary_ = nullptr;
    QLabel* currentVersion_ = nullptr;
    MacGeneralTag* tag_ = nullptr;
    MacGeneralCapsuleButton* download_ = nullptr;
    MacTextButton* notes_ = nullptr;
    MacGeneralCapsuleButton* postpone_ = nullptr;
    QLabel* note_ = nullptr;
    MacGeneralCapsuleButton* open_ = nullptr;
    Subscription phaseSub_;
    Subscription dismissedSub_;
};

}  // namespace nappaw
