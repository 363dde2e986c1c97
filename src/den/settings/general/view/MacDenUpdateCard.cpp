/*
 * Shows the update content as widgets and replaces them whenever the updater publishes a new phase
 * or postponed version. rebuild() takes fresh content from the card model, discards the old body
 * and has one of three builders make the next. The builders and paintEvent read the stored
 * content_, so the widgets and the background colour belong to the same state. Presses go through
 * card_ to the updater, and what they change comes back through the subscriptions.
 */
#include "den/settings/general/view/MacDenUpdateCard.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "den/settings/general/view/MacGeneralControls.hpp"
#include "paper/MacType.hpp"
#include "paper/view/MacCalmRow.hpp"
#include "paper/view/MacKitButtons.hpp"
#include "paper/view/PaperStyle.hpp"

namespace nappaw {
namespace {

using Layout = DenUpdateCardContent::Layout;

// The desktop's alert red behind "NEW".
constexpr PaperColor kSystemRed{255, 59, 48};

// Digits of equal width keep a line from shifting as its numbers change, as when a download goes
// from 41% to 47%. The spec is taken by value, so the shared type constants stay as they are.
PaperFontSpec monospacedDigits(PaperFontSpec spec) {
    spec.monospacedDigits = true;
    return spec;
}

}  // namespace

MacDenUpdateCard::MacDenUpdateCard(MacUpdaterControls& updater, PaperEnvironment environment, QWidget* parent)
    : QWidget(parent), card_(updater), environment_(environment), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    // Fills the card directly; the subscriptions below are for later changes. Both are needed
    // because the content depends on both values, and postponing can change the version without a
    // new phase.
    rebuild();
    phaseSub_ = updater.phase().subscribe([this](const MacUpdatePhase&) { rebuild(); });
    dismissedSub_ = updater.dismissedVersion().subscribe([this](const std::optional<std::string>&) { rebuild(); });
}

MacDenUpdateCard::~MacDenUpdateCard() = default;

// No value means that no background is painted, which leaves the plain row looking like its
// neighbours. A new release is honey, but paper once postponed.
std::optional<PaperColor> MacDenUpdateCard::fill() const {
    switch (content_.layout) {
        case Layout::row: return std::nullopt;
        case Layout::available: return content_.isDismissed ? PaperInk::paper : PaperInk::honey;
        case Layout::downloading: return PaperInk::paper;
        case Layout::ready: return PaperInk::mint;
    }
    return std::nullopt;
}

void MacDenUpdateCard::rebuild() {
    content_ = card_.content();
    if (body_) {
        // A press may be what changed the phase: the old parts go once that press returns.
        layout_->removeWidget(body_);
        // deleteLater only takes effect back in the event loop, so the old body is hidden now or
        // it would show together with the new one.
        body_->hide();
        body_->deleteLater();
    }
    // These point into the old body. They are cleared before building because each builder sets
    // only its own parts, and a leftover pointer would soon refer to a deleted widget.
    row_ = nullptr;
    checkButton_ = nullptr;
    headline_ = summary_ = currentVersion_ = note_ = nullptr;
    tag_ = nullptr;
    download_ = postpone_ = open_ = nullptr;
    notes_ = nullptr;
    switch (content_.layout) {
        case Layout::row:
            // The margins have to be reset here, since the layout before this one may have been a
            // padded card.
            layout_->setContentsMargins(0, 0, 0, 0);
            body_ = buildRow();
            break;
        case Layout::available:
            layout_->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
            body_ = buildAvailable();
            break;
        case Layout::downloading:
        case Layout::ready:
            layout_->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
            body_ = buildProgress();
            break;
    }
    layout_->addWidget(body_);
    // The background is painted by this widget and not by the body, so a change of colour needs
    // its own repaint.
    update();
}

// The calm row is itself the body, so row_ and body_ are the same widget in this layout.
QWidget* MacDenUpdateCard::buildRow() {
    checkButton_ = new MacTextButton(content_.checkTitle, false, [this] { card_.check(); }, environment_);
    checkButton_->setEnabled(content_.checkEnabled);
    row_ = new MacCalmRow("arrow.down.circle", content_.title, content_.subtitle, false, checkButton_, environment_,
                          this);
    return row_;
}

QWidget* MacDenUpdateCard::buildAvailable() {
    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* header = new QHBoxLayout();
    header->setSpacing(8);
    headline_ = makeGeneralLabel(content_.headline, paperBold(MacType::label), PaperInk::ink, false, body);
    header->addWidget(headline_);
    const PaperFontSpec tagFont = paperFont(PaperTextStyle::caption2, PaperFontWeight::bold);
    tag_ = content_.isDismissed ? new MacGeneralTag(content_.tag, tagFont, PaperInk::inkSoft, PaperInk::paper, 8, 2, body)
                                : new MacGeneralTag(content_.tag, tagFont, PaperInk::onBrown, kSystemRed, 8, 2, body);
    header->addWidget(tag_);
    // The stretch pushes the current version to the far end, while the headline and its tag stay
    // together at the start.
    header->addStretch(1);
    currentVersion_ =
        makeGeneralLabel(content_.currentVersion, monospacedDigits(MacType::caption), PaperInk::inkSoft, false, body);
    header->addWidget(currentVersion_);
    column->addLayout(header);

    // Without a summary no label is made, so the column has no empty line or doubled spacing and
    // summary_ stays null.
    if (content_.summary) {
        summary_ = makeGeneralLabel(*content_.summary, MacType::caption, PaperInk::inkSoft, true, body);
        column->addWidget(summary_);
    }

    auto* actions = new QHBoxLayout();
    actions->setSpacing(12);
    // The open button in buildProgress calls the same action; which of the two is meant is left to
    // the updater.
    download_ = new MacGeneralCapsuleButton(content_.downloadTitle, {}, [this] { card_.primaryAction(); },
                                            environment_, body);
    actions->addWidget(download_);
    notes_ = new MacTextButton(content_.notesTitle, false, [this] { card_.openReleaseNotes(); }, environment_, body);
    actions->addWidget(notes_);
    actions->addStretch(1);
    if (content_.offersPostpone) {
        postpone_ = new MacGeneralCapsuleButton(
            content_.postponeTitle,
            {.font = MacType::caption, .textColour = PaperInk::inkSoft, .fill = std::nullopt,
             .horizontalPadding = 0, .verticalPadding = 4},
            [this] { card_.postpone(); }, environment_, body);
        actions->addWidget(postpone_);
    }
    column->addLayout(actions);
    return body;
}

// Serves both the downloading and the ready layout. A new percentage arrives as a new phase, so
// this body is rebuilt during a download, and pointers to its parts must not be kept across
// updates.
QWidget* MacDenUpdateCard::buildProgress() {
    auto* body = new QWidget(this);
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(3);
    headline_ = makeGeneralLabel(content_.headline, monospacedDigits(paperBold(MacType::label)), PaperInk::ink, false,
                                 body);
    texts->addWidget(headline_);
    note_ = makeGeneralLabel(content_.note, MacType::caption, PaperInk::inkSoft, true, body);
    texts->addWidget(note_);
    // The texts take the spare width, which lets the note wrap and holds the pill or button at the
    // far end.
    row->addLayout(texts, 1);
    if (content_.layout == Layout::downloading) {
        row->addWidget(new MacGeneralTag(content_.pill, paperBold(MacType::caption), PaperInk::inkSoft,
                                         PaperInk::taupe.withOpacity(0.42), 12, 6, body));
    } else {
        open_ = new MacGeneralCapsuleButton(content_.openTitle, {}, [this] { card_.primaryAction(); }, environment_,
                                            body);
        row->addWidget(open_);
    }
    return body;
}

// Paints only the rounded background; Qt draws the child widgets over it afterwards. The row
// layout has no colour and returns before a painter is opened.
void MacDenUpdateCard::paintEvent(QPaintEvent*) {
    const auto colour = fill();
    if (!colour) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    painter.fillPath(card, paperColor(*colour));
}

}  // namespace nappaw
