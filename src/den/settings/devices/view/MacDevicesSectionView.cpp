/*
 * Shows one MacDevicesBlock as a card and sends the controls' actions back to the section. The
 * constructor builds the widgets for the paired and the unpaired state once; after that rebuild()
 * only changes texts, visibility and enabled flags. Button actions go to section_, and its changes
 * come back through three subscriptions that call rebuild(), so no button handler here touches the
 * widgets itself. The accessors answer from block_, which keeps them in step with the last
 * rebuild().
 */
#include "den/settings/devices/view/MacDevicesSectionView.hpp"

#include <cmath>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "den/MacDenViewState.hpp"
#include "den/settings/devices/MacDevicesPresence.hpp"
#include "den/settings/devices/MacDevicesSection.hpp"
#include "den/settings/devices/view/MacDeviceRowView.hpp"
#include "paper/view/MacKitButtons.hpp"
#include "paper/view/MacSquishSwitch.hpp"
#include "paper/view/PaperStyle.hpp"
#include "paper/view/PaperSymbolPainter.hpp"

namespace nappaw {

namespace {

// Colours the label through WindowText, the palette role QLabel draws plain text with. No text is
// set here: the title and subtitle get theirs in rebuild(), the follow row's labels right after
// they are made.
QLabel* devicesSectionLabel(const PaperFontSpec& font, const PaperColor& colour, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFont(paperQFont(font));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, paperColor(colour));
    label->setPalette(palette);
    return label;
}

// A rounded card of one colour holding a layout.
class DevicesSectionCard final : public QWidget {
public:
    DevicesSectionCard(PaperColor fill, double radius, QWidget* parent)
        : QWidget(parent), fill_(fill), radius_(radius) {}

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(paperColor(fill_));
        painter.drawRoundedRect(QRectF(rect()), radius_, radius_);
    }

private:
    PaperColor fill_;
    double radius_;
};

// The eyebrow: the qrcode symbol, then "多端互联".
class DevicesSectionEyebrow final : public QWidget {
public:
    DevicesSectionEyebrow(const ResourceFolder* bundle, QWidget* parent) : QWidget(parent), bundle_(bundle) {
        setAccessibleName(paperText(MacDevicesTexts::eyebrow()));
    }
    // Reserves a full line height for the symbol although paintEvent() draws it at 0.8 of that, so
    // the text has room to spare. With a line height of 15 and a text 50 wide the hint is 70 by
    // 15; the symbol takes 12, the text starts at 16 and has 54 left.
    QSize sizeHint() const override {
        const QFontMetricsF metrics(font());
        return {static_cast<int>(std::ceil(metrics.height() + 4 + metrics.horizontalAdvance(text()))) + 1,
                static_cast<int>(std::ceil(metrics.height()))};
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QFontMetricsF metrics(font());
        const double side = metrics.height() * 0.8;
        const QColor colour = paperColor(PaperInk::inkSoft);
        drawPaperSymbol(painter, "qrcode", QRectF(0, (height() - side) / 2, side, side), colour, bundle_);
        painter.setFont(font());
        painter.setPen(colour);
        painter.drawText(QRectF(side + 4, 0, width() - side - 4, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    QString text() const { return paperText(MacDevicesTexts::eyebrow()); }
    const ResourceFolder* bundle_;
};

// The pairing capsule: a 6-point dot and the state's word.
class DevicesSectionCapsule final : public QLabel {
public:
    explicit DevicesSectionCapsule(QWidget* parent) : QLabel(parent) {
        setFont(paperQFont(paperFont(PaperTextStyle::caption, PaperFontWeight::bold)));
        // The left margin is 10 of padding, 6 for the dot and 5 of gap, 21 in all. QLabel counts
        // it in its size hint, which makes room for the dot. paintEvent() repeats the same
        // numbers, so change both together.
        setContentsMargins(10 + 6 + 5, 4, 10, 4);
    }
    void setPaired(bool paired) {
        paired_ = paired;
        update();
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(paperColor(paired_ ? PaperInk::mint : PaperInk::cream));
        const QRectF box(rect());
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        painter.setBrush(paperColor(paired_ ? PaperInk::ink : PaperInk::inkSoft.withOpacity(0.45)));
        // Puts the dot on the capsule's middle line: in a capsule 24 high the centre is 12 and the
        // dot runs from 9 to 15.
        painter.drawEllipse(QRectF(10, box.center().y() - 3, 6, 6));
        painter.setFont(font());
        painter.setPen(paperColor(PaperInk::ink));
        painter.drawText(box.adjusted(10 + 6 + 5, 0, -10, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    bool paired_ = false;
};

}  // namespace

// The widgets belong to their Qt parents and are only pointed to here; the picture cache is the
// one member Parts owns.
struct MacDevicesSectionView::Parts {
    DevicesSectionCapsule* capsule = nullptr;
    QWidget* pairedControls = nullptr;
    QWidget* followRow = nullptr;
    MacSquishSwitch* followSwitch = nullptr;
    MacTextButton* rescan = nullptr;
    MacTextButton* exit = nullptr;
    QWidget* unpairedControls = nullptr;
    MacInkButton* scan = nullptr;
    MacTextButton* reconnect = nullptr;
    std::unique_ptr<MacDevicePictureCache> pictures;
};

MacDevicesSectionView::MacDevicesSectionView(MacDevicesSection& section, PaperEnvironment environment,
                                             QWidget* parent)
    : QWidget(parent), section_(section), environment_(environment), parts_(std::make_unique<Parts>()) {
    setAccessibleName(paperText(MacDevicesTexts::eyebrow()));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPaddingPt, kPaddingPt, kPaddingPt, kPaddingPt);
    column->setSpacing(kSpacingPt);

    // 1. Eyebrow and capsule.
    auto* header = new QHBoxLayout();
    header->setSpacing(8);
    auto* eyebrow = new DevicesSectionEyebrow(environment_.bundle, this);
    eyebrow->setFont(paperQFont(paperFont(PaperTextStyle::footnote, PaperFontWeight::bold)));
    header->addWidget(eyebrow);
    header->addStretch(1);
    parts_->capsule = new DevicesSectionCapsule(this);
    capsule_ = parts_->capsule;
    header->addWidget(capsule_);
    column->addLayout(header);

    // 2. Headline.
    auto* headline = new QVBoxLayout();
    headline->setSpacing(4);
    title_ = devicesSectionLabel(paperFont(PaperTextStyle::title3, PaperFontWeight::heavy), PaperInk::ink, this);
    subtitle_ = devicesSectionLabel(paperFont(PaperTextStyle::footnote, PaperFontWeight::semibold), PaperInk::inkSoft, this);
    subtitle_->setWordWrap(true);
    headline->addWidget(title_);
    headline->addWidget(subtitle_);
    column->addLayout(headline);

    // 3. The device row on cream.
    auto* rowCard = new DevicesSectionCard(PaperInk::cream, 18, this);
    auto* rowLayout = new QHBoxLayout(rowCard);
    rowLayout->setContentsMargins(14, 16, 14, 16);
    // lookup() returns a function that holds the cache's address, so the cache lives on the heap
    // in Parts and must neither move nor be replaced while the row view can still ask for
    // pictures.
    parts_->pictures = std::make_unique<MacDevicePictureCache>(environment_.bundle);
    row_ = new MacDeviceRowView(parts_->pictures->lookup(), environment_.bundle, rowCard);
    rowLayout->addWidget(row_);
    column->addWidget(rowCard);

    // 4. The controls sit at the bottom of a taller card.
    column->addStretch(1);

    // 5a. Paired: the follow row and the buttons.
    parts_->pairedControls = new QWidget(this);
    auto* paired = new QVBoxLayout(parts_->pairedControls);
    paired->setContentsMargins(0, 0, 0, 0);
    paired->setSpacing(8);
    parts_->followRow = new DevicesSectionCard(PaperInk::cream, 16, parts_->pairedControls);
    auto* follow = new QHBoxLayout(parts_->followRow);
    follow->setContentsMargins(14, 10, 14, 10);
    follow->setSpacing(12);
    auto* followText = new QVBoxLayout();
    followText->setSpacing(2);
    auto* followTitle = devicesSectionLabel(paperFont(PaperTextStyle::subheadline, PaperFontWeight::bold), PaperInk::ink,
                                            parts_->followRow);
    followTitle->setText(paperText(MacDevicesTexts::followTitle()));
    auto* followNote = devicesSectionLabel(paperFont(PaperTextStyle::footnote, PaperFontWeight::semibold),
                                           PaperInk::inkSoft, parts_->followRow);
    followNote->setText(paperText(MacDevicesTexts::followNote()));
    followNote->setWordWrap(true);
    followText->addWidget(followTitle);
    followText->addWidget(followNote);
    follow->addLayout(followText, 1);
    follow->addSpacing(8);
    parts_->followSwitch = new MacSquishSwitch(environment_, parts_->followRow);
    parts_->followSwitch->setAccessibleName(paperText(MacDevicesTexts::followTitle()));
    // Binds the switch while followValue_ still holds its initial false; the rebuild() that ends
    // the constructor puts the section's value in.
    parts_->followSwitch->bind(followValue_, [this](bool on) { section_.setFollowYouEnabled(on); });
    follow->addWidget(parts_->followSwitch);
    paired->addWidget(parts_->followRow);
    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(4, 0, 4, 0);
    buttons->setSpacing(14);
    parts_->rescan = new MacTextButton(MacDevicesTexts::rescanButton(), false, [this] { section_.openQRPairingSheet(); },
                                       environment_, parts_->pairedControls);
    parts_->exit = new MacTextButton(MacDevicesTexts::exitButton(), false, [this] { section_.exitPairing(); },
                                     environment_, parts_->pairedControls);
    buttons->addWidget(parts_->rescan);
    buttons->addWidget(parts_->exit);
    buttons->addStretch(1);
    paired->addLayout(buttons);
    column->addWidget(parts_->pairedControls);

    // 5b. Not paired: the ink button and, when it can, reconnect.
    parts_->unpairedControls = new QWidget(this);
    auto* unpaired = new QVBoxLayout(parts_->unpairedControls);
    unpaired->setContentsMargins(0, 0, 0, 0);
    unpaired->setSpacing(6);
    parts_->scan = new MacInkButton(MacDevicesTexts::scanPrimaryButton(), std::string("qrcode"),
                                    [this] { section_.openQRPairingSheet(); }, environment_, parts_->unpairedControls);
    parts_->reconnect = new MacTextButton(MacDevicesTexts::reconnectButton(), false, [this] { section_.reconnect(); },
                                          environment_, parts_->unpairedControls);
    unpaired->addWidget(parts_->scan);
    unpaired->addWidget(parts_->reconnect, 0, Qt::AlignHCenter);
    column->addWidget(parts_->unpairedControls);

    // Subscribes only once the widgets exist, since rebuild() uses them. The callbacks ignore the
    // value passed and read the whole block again, so it does not matter which source fired. The
    // direct rebuild() at the end fills the card without relying on a first notification.
    presenceSub_ = section_.presence().subscribeChanges([this] { rebuild(); });
    messageSub_ = section_.state().pairStatusMessage.subscribe([this](const auto&) { rebuild(); });
    claimingSub_ = section_.state().isClaimingPair.subscribe([this](const bool&) { rebuild(); });
    rebuild();
}

// Defined here because Parts is incomplete in the header and unique_ptr needs the full type to
// delete it. Members go in reverse order of declaration: the subscriptions first, later parts_
// with the picture cache, and the child widgets last, in QWidget's destructor. The row view must
// therefore not ask for pictures while it is being destroyed.
MacDevicesSectionView::~MacDevicesSectionView() = default;

// Answers from block_ rather than isVisible(), which Qt reports as false while a parent is hidden,
// so the result holds even before the card is on screen.
MacInkButton* MacDevicesSectionView::scanButton() const { return block_.paired ? nullptr : parts_->scan; }
MacTextButton* MacDevicesSectionView::rescanButton() const { return block_.paired ? parts_->rescan : nullptr; }
MacTextButton* MacDevicesSectionView::exitButton() const { return block_.showsExitButton ? parts_->exit : nullptr; }
MacTextButton* MacDevicesSectionView::reconnectButton() const {
    return block_.showsReconnectButton ? parts_->reconnect : nullptr;
}
MacSquishSwitch* MacDevicesSectionView::followSwitch() const {
    return block_.showsFollowRow ? parts_->followSwitch : nullptr;
}

// Applies a fresh reading of the section without comparing it to the last one, so a call with
// nothing changed leaves the card as it was.
void MacDevicesSectionView::rebuild() {
    block_ = section_.block();
    parts_->capsule->setText(paperText(block_.capsuleText));
    parts_->capsule->setAccessibleName(paperText(block_.capsuleText));
    parts_->capsule->setPaired(block_.paired);
    title_->setText(paperText(block_.title));
    subtitle_->setText(paperText(block_.subtitle));
    row_->setRow(block_.row);

    // Exactly one of the two groups is shown. The follow row sits inside the paired group, so its
    // own flag has a visible effect only while that group is shown.
    parts_->pairedControls->setVisible(block_.paired);
    parts_->unpairedControls->setVisible(!block_.paired);
    parts_->followRow->setVisible(block_.showsFollowRow);
    followValue_.set(block_.followOn);
    // scanTitle goes to the button of the shown group, while the hidden one gets its fixed title
    // back. When paired, rescan shows scanTitle and scan holds scanPrimaryButton(); when not, scan
    // shows scanTitle and rescan holds rescanButton(). scanEnabled goes to both.
    parts_->rescan->setTitle(block_.paired ? block_.scanTitle : MacDevicesTexts::rescanButton());
    parts_->rescan->setEnabled(block_.scanEnabled);
    parts_->scan->setTitle(block_.paired ? MacDevicesTexts::scanPrimaryButton() : block_.scanTitle);
    parts_->scan->setEnabled(block_.scanEnabled);
    parts_->reconnect->setVisible(block_.showsReconnectButton);
    // Texts may wrap differently and rows may have come or gone, so the parent layout has to ask
    // for the size again.
    updateGeometry();
    update();
}

// Draws the ground below the child widgets, which Qt paints after their parent; the corners
// outside the radius stay unpainted.
void MacDevicesSectionView::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(paperColor(PaperInk::paper));
    painter.drawRoundedRect(QRectF(rect()), kCornerRadiusPt, kCornerRadiusPt);
}

}  // namespace nappaw
