/*
 * Draws a settings card of play switches and permission rows, and keeps both in step with a card
 * model that it owns. The constructor builds the widget tree once, stores raw pointers to the
 * changeable widgets in Parts, and subscribes to the model's flags. User input goes to the model
 * through setOn() and requestPermission(); what the card shows comes back by reading the model,
 * per switch when a play's flag changes and for the whole card in refresh() when a permission
 * changes. Showing and hiding the card call the model's appear() and disappear(), so the
 * destructor has to close that pair for a card that is still visible.
 */
#include "den/plays/view/MacDirectDesktopPlayCard.hpp"

#include <array>
#include <vector>

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "den/plays/MacDirectPlaysCardModel.hpp"
#include "den/settings/care/view/MacSettingsSwitch.hpp"
#include "paper/MacType.hpp"
#include "paper/PaperInk.hpp"
#include "paper/view/MacCalmRow.hpp"
#include "paper/view/MacSquishPress.hpp"
#include "paper/view/PaperStyle.hpp"
#include "paper/view/PaperSymbolPainter.hpp"

namespace nappaw {

namespace {

// Paddings add up from the outside in: a permission row starts 16 + 14 = 30 from the card's edge,
// and its texts start at 30 + 28 + 14 = 72, after the symbol and the gap.
constexpr int kPlayCardPadding = 16;
constexpr int kPlayCardSpacing = 12;
constexpr double kPlayCardRadius = 22;
constexpr int kPlayCardHeaderSpacing = 8;
constexpr int kPlayCardBadgePadH = 10;
constexpr int kPlayCardBadgePadV = 4;
constexpr int kPlayCardBlockPadH = 14;
constexpr int kPlayCardBlockPadV = 12;
constexpr int kPlayCardBlockSpacing = 6;
constexpr double kPlayCardBlockRadius = 16;
constexpr int kPlayCardPermissionSpacing = 14;
constexpr int kPlayCardPermissionPadV = 8;
constexpr int kPlayCardPermissionSymbolWidth = 28;
constexpr int kPlayCardStatusDot = 6;
constexpr int kPlayCardStatusPadH = 8;
constexpr int kPlayCardStatusPadV = 3;
constexpr int kPlayCardGrantPadH = 12;
constexpr int kPlayCardGrantPadV = 7;

// Takes the spec by value, so the shared MacType entry passed in keeps its own weight.
PaperFontSpec playCardBold(PaperFontSpec font) {
    font.weight = PaperFontWeight::bold;
    return font;
}

// Copies the label's palette, changes one role and sets it back, so the other palette roles stay
// as they were.
void playCardLabelColour(QLabel& label, const QColor& colour) {
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, colour);
    label.setPalette(palette);
}

// The label belongs to the given parent through Qt's ownership. The colour is resolved to a QColor
// here, once, unlike the painted widgets below, which resolve theirs at each paint.
QLabel* playCardLabel(const std::string& text, const PaperFontSpec& font, PaperColor colour, QWidget* parent) {
    auto* label = new QLabel(paperText(text), parent);
    label->setFont(paperQFont(font));
    playCardLabelColour(*label, paperColor(colour));
    return label;
}

// A paper symbol in one colour, centred in a fixed frame.
class PlayCardSymbol final : public QWidget {
public:
    // The frame is the space the layout reserves and side is the square actually drawn, so symbols
    // of one size can sit in a wider column.
    PlayCardSymbol(std::string name, QSize frame, int side, const ResourceFolder* bundle, QWidget* parent)
        : QWidget(parent), name_(std::move(name)), side_(side), bundle_(bundle) {
        setFixedSize(frame);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Dividing by 2.0 keeps half pixels. The permission symbol, side 18 in a 28 x 20 frame,
        // gets its box at (5, 1); the header's, side 14 in 16 x 16, at (1, 1).
        const QRectF box((width() - side_) / 2.0, (height() - side_) / 2.0, side_, side_);
        drawPaperSymbol(painter, name_, box, paperColor(PaperInk::ink), bundle_);
    }

private:
    std::string name_;
    int side_;
    // Borrowed from the environment and read at every paint, so the folder must outlive the
    // symbol.
    const ResourceFolder* bundle_;
};

// A label on a continuous capsule (the badge, the status word).
class PlayCardCapsule final : public QWidget {
public:
    // The layout's margins make the capsule's size follow its content, and the fixed policy stops
    // the surrounding row from stretching it. A status text that changes length therefore changes
    // the capsule's width too.
    PlayCardCapsule(QWidget* content, int padH, int padV, PaperColor fill, QWidget* parent)
        : QWidget(parent), fill_(fill) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(padH, padV, padH, padV);
        row->setSpacing(0);
        row->addWidget(content);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    // The fill is not a Qt property, so the repaint has to be requested here; without update() the
    // old colour could stay on screen.
    void setFill(PaperColor fill) {
        fill_ = fill;
        update();
    }
    QColor fill() const { return paperColor(fill_); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill());
        // A radius of half the height gives full round ends at whatever height the font leads to.
        painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    }

private:
    PaperColor fill_;
};

// The status capsule's dot.
class PlayCardDot final : public QWidget {
public:
    explicit PlayCardDot(QWidget* parent) : QWidget(parent) { setFixedSize(kPlayCardStatusDot, kPlayCardStatusDot); }
    // Called from the card's refresh(). Until then the dot counts as not granted.
    void setGranted(bool granted) {
        granted_ = granted;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        QColor colour = paperColor(granted_ ? PaperInk::ink : PaperInk::inkSoft);
        // Scales the colour's own alpha instead of replacing it: an opaque inkSoft ends at 0.45,
        // one already at 0.8 would end at 0.36.
        if (!granted_) colour.setAlphaF(colour.alphaF() * 0.45);
        painter.setBrush(colour);
        painter.drawEllipse(QRectF(rect()));
    }

private:
    bool granted_ = false;
};

// "开启授权": cream bold caption on a brown capsule, squashed on press with feedback.
class PlayCardGrantButton final : public QAbstractButton {
public:
    // A custom-painted button: QAbstractButton supplies clicks and keyboard handling, while size
    // and look come from the two overrides below.
    PlayCardGrantButton(const std::string& title, PaperEnvironment environment, QWidget* parent)
        : QAbstractButton(parent), press_(new MacSquishPress(*this, environment, true)) {
        setText(paperText(title));
        // Reads text() back, so the spoken name is the same converted string that is drawn.
        setAccessibleName(text());
        setFont(paperQFont(playCardBold(MacType::caption)));
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    // With the fixed size policy this is the size the layout uses. A title 48 wide in a font 15
    // high gives 48 + 2 * 12 = 72 by 15 + 2 * 7 = 29.
    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(text()) + 2 * kPlayCardGrantPadH, metrics.height() + 2 * kPlayCardGrantPadV};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Set before anything is drawn, so capsule and caption squash together. It affects
        // painting alone: the widget's geometry, and with it the click area, stays the same during
        // a press.
        painter.setTransform(press_->transform(QRectF(rect())));
        painter.setPen(Qt::NoPen);
        painter.setBrush(paperColor(PaperInk::brown));
        painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        painter.setFont(font());
        painter.setPen(paperColor(PaperInk::onBrown));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    MacSquishPress* press_;
};

// The cream block holding the permission rows.
class PlayCardBlock final : public QWidget {
public:
    explicit PlayCardBlock(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(paperColor(PaperInk::cream));
        painter.drawRoundedRect(QRectF(rect()), kPlayCardBlockRadius, kPlayCardBlockRadius);
    }
};

// The enum values serve directly as array indices, so they must stay within 0 to 5 for plays and 0
// to 1 for permissions. The arrays in Parts do not check the index, so adding an enum value means
// enlarging them as well.
std::size_t playIndex(DirectPlay play) { return static_cast<std::size_t>(play); }
std::size_t permissionIndex(DirectPermission permission) { return static_cast<std::size_t>(permission); }

}  // namespace

// Holds the widgets that are looked up or updated after construction. The pointers do not own
// anything: the widgets live in the card's Qt tree. The subscriptions, in contrast, are owned here
// and last until the destructor clears them.
struct MacDirectDesktopPlayCard::Parts {
    std::array<MacCalmRow*, 6> rows{};
    std::array<MacSettingsSwitch*, 6> switches{};
    struct Permission {
        QWidget* row = nullptr;
        QLabel* status = nullptr;
        PlayCardDot* dot = nullptr;
        PlayCardCapsule* capsule = nullptr;
        QAbstractButton* grant = nullptr;
    };
    std::array<Permission, 2> permissions{};
    std::vector<Subscription> subscriptions;
};

// The two std::function arguments are moved into the model and are not kept by the card. The model
// is created before any widget because the loops below already subscribe to its flags.
MacDirectDesktopPlayCard::MacDirectDesktopPlayCard(MacDirectCapabilities& capabilities,
                                                   std::function<bool()> systemAudioAvailable,
                                                   PaperEnvironment environment, QWidget* parent,
                                                   std::function<bool()> requestScreenCapture)
    : QWidget(parent),
      model_(std::make_unique<MacDirectPlaysCardModel>(capabilities, std::move(systemAudioAvailable),
                                                       std::move(requestScreenCapture))),
      parts_(std::make_unique<Parts>()) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPlayCardPadding, kPlayCardPadding, kPlayCardPadding, kPlayCardPadding);
    column->setSpacing(kPlayCardSpacing);

    // Header: symbol, title, the badge at the trailing end.
    auto* header = new QHBoxLayout;
    header->setSpacing(kPlayCardHeaderSpacing);
    header->addWidget(
        new PlayCardSymbol(std::string(MacDirectPlaysCardModel::kSymbol), QSize(16, 16), 14, environment.bundle, this),
        0, Qt::AlignVCenter);
    header->addWidget(playCardLabel(MacDirectPlaysCardModel::title(), MacType::label, PaperInk::ink, this), 0,
                      Qt::AlignVCenter);
    // Takes up the spare width, which pushes the badge to the trailing end.
    header->addStretch(1);
    auto* badgeText =
        playCardLabel(MacDirectPlaysCardModel::badge(), playCardBold(MacType::caption), PaperInk::ink, this);
    header->addWidget(new PlayCardCapsule(badgeText, kPlayCardBadgePadH, kPlayCardBadgePadV, PaperInk::cream, this), 0,
                      Qt::AlignVCenter);
    column->addLayout(header);

    auto* note = playCardLabel(MacDirectPlaysCardModel::privacyNote(), MacType::caption, PaperInk::inkSoft, this);
    // Lets the note break over several lines; unwrapped, its full length would set the card's
    // minimum width.
    note->setWordWrap(true);
    column->addWidget(note);

    // The six play rows, no space between them.
    auto* plays = new QVBoxLayout;
    plays->setSpacing(0);
    // Rows appear in the order of kAllDirectPlays but are stored by enum value, so the display
    // order can change without disturbing the lookups.
    for (const DirectPlay play : kAllDirectPlays) {
        const DirectPlayRowText text = MacDirectPlaysCardModel::rowText(play);
        // Reading and writing both go through the model, and play is captured by value because the
        // loop variable is gone by the time the switch is used.
        auto* toggle = new MacSettingsSwitch([this, play] { return model_->isOn(play); },
                                             [this, play](bool on) { model_->setOn(play, on); }, environment);
        auto* row = new MacCalmRow(text.symbol, text.title, text.subtitle, false, toggle, environment, this);
        plays->addWidget(row);
        parts_->rows[playIndex(play)] = row;
        parts_->switches[playIndex(play)] = toggle;
        // Refreshes just this switch when its play changes, whether the change came from the
        // switch or from elsewhere. Whether the switch is enabled is not looked at here; refresh()
        // does that.
        parts_->subscriptions.push_back(model_->flag(play).subscribe([toggle](bool) { toggle->refresh(); }));
    }
    column->addLayout(plays);

    // The permissions block.
    auto* block = new PlayCardBlock(this);
    auto* blockColumn = new QVBoxLayout(block);
    blockColumn->setContentsMargins(kPlayCardBlockPadH, kPlayCardBlockPadV, kPlayCardBlockPadH, kPlayCardBlockPadV);
    blockColumn->setSpacing(kPlayCardBlockSpacing);
    blockColumn->addWidget(playCardLabel(MacDirectPlaysCardModel::permissionsTitle(), playCardBold(MacType::caption),
                                         PaperInk::inkSoft, block));
    blockColumn->addSpacing(2);
    for (const DirectPermission permission : kAllDirectPermissions) {
        const DirectPermissionRowText text = MacDirectPlaysCardModel::permissionText(permission);
        // A reference into the fixed array behind parts_, so the assignments below fill in the
        // stored entry itself.
        Parts::Permission& parts = parts_->permissions[permissionIndex(permission)];
        auto* row = new QWidget(block);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, kPlayCardPermissionPadV, 0, kPlayCardPermissionPadV);
        line->setSpacing(kPlayCardPermissionSpacing);
        line->addWidget(
            new PlayCardSymbol(text.symbol, QSize(kPlayCardPermissionSymbolWidth, 20), 18, environment.bundle, row), 0,
            Qt::AlignVCenter);

        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* titleLine = new QHBoxLayout;
        titleLine->setSpacing(8);
        titleLine->addWidget(playCardLabel(text.title, MacType::body, PaperInk::ink, row), 0, Qt::AlignVCenter);
        auto* statusContent = new QWidget(row);
        auto* statusRow = new QHBoxLayout(statusContent);
        statusRow->setContentsMargins(0, 0, 0, 0);
        statusRow->setSpacing(5);
        parts.dot = new PlayCardDot(statusContent);
        // Starts empty: the word, the dot's state, the capsule's fill and the button's visibility
        // are first set by the refresh() that ends the constructor.
        parts.status = playCardLabel("", playCardBold(MacType::caption), PaperInk::ink, statusContent);
        statusRow->addWidget(parts.dot, 0, Qt::AlignVCenter);
        statusRow->addWidget(parts.status, 0, Qt::AlignVCenter);
        parts.capsule =
            new PlayCardCapsule(statusContent, kPlayCardStatusPadH, kPlayCardStatusPadV, PaperInk::paper, row);
        titleLine->addWidget(parts.capsule, 0, Qt::AlignVCenter);
        // Keeps the status capsule right beside the title instead of letting it drift across the
        // row.
        titleLine->addStretch(1);
        texts->addLayout(titleLine);
        auto* detail = playCardLabel(text.detail, MacType::caption, PaperInk::inkSoft, row);
        detail->setWordWrap(true);
        texts->addWidget(detail);
        // The stretch of 1 gives the spare width to the texts, so the symbol and the grant button
        // keep their own sizes and the detail wraps in between.
        line->addLayout(texts, 1);

        // This desktop has no settings page of its own to open for these: only the grant shows.
        parts.grant = new PlayCardGrantButton(MacDirectPlaysCardModel::grantButtonTitle(), environment, row);
        // A click only passes the request on and changes nothing on the card itself; the row
        // changes when the permission's flag does. Passing this as context ends the connection
        // with the card.
        connect(parts.grant, &QAbstractButton::clicked, this,
                [this, permission] { model_->requestPermission(permission); });
        line->addWidget(parts.grant, 0, Qt::AlignVCenter);
        parts.row = row;
        blockColumn->addWidget(row);
        // A permission change refreshes the whole card, not just its row, so the switches' enabled
        // states are read again too.
        parts_->subscriptions.push_back(model_->permissionFlag(permission).subscribe([this](bool) { refresh(); }));
    }
    column->addWidget(block);
    // Wrapped subtitles: the height follows the width the section gives.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    // Has to come after both loops, because refresh() dereferences the switch and permission
    // pointers for every entry.
    refresh();
}

// The members are destroyed before QWidget deletes the child widgets, so model_ and parts_ are
// gone while the children still exist for a moment.
MacDirectDesktopPlayCard::~MacDirectDesktopPlayCard() {
    // The subscriptions call into the widgets: they go first.
    parts_->subscriptions.clear();
    // A hide that happens inside QWidget's destructor no longer reaches this class's hideEvent(),
    // so a card destroyed while visible ends its appear() here. For a card that is not visible the
    // call is skipped.
    if (isVisible()) model_->disappear();
}

// This and the lookups below hand out pointers that the card's widget tree still owns: callers
// must not delete them or keep them longer than the card.
MacCalmRow* MacDirectDesktopPlayCard::playRow(DirectPlay play) const { return parts_->rows[playIndex(play)]; }

MacSettingsSwitch* MacDirectDesktopPlayCard::playSwitch(DirectPlay play) const {
    return parts_->switches[playIndex(play)];
}

QLabel* MacDirectDesktopPlayCard::permissionStatus(DirectPermission permission) const {
    return parts_->permissions[permissionIndex(permission)].status;
}

QAbstractButton* MacDirectDesktopPlayCard::grantButton(DirectPermission permission) const {
    return parts_->permissions[permissionIndex(permission)].grant;
}

QWidget* MacDirectDesktopPlayCard::permissionRow(DirectPermission permission) const {
    return parts_->permissions[permissionIndex(permission)].row;
}

// Copies the model's state into the widgets and writes nothing back. It runs at the end of
// construction, on each show and on each permission change, so it must stay cheap and repeatable.
void MacDirectDesktopPlayCard::refresh() {
    for (const DirectPlay play : kAllDirectPlays) {
        MacSettingsSwitch* toggle = parts_->switches[playIndex(play)];
        toggle->setEnabled(model_->isEnabled(play));
        toggle->refresh();
    }
    for (const DirectPermission permission : kAllDirectPermissions) {
        Parts::Permission& parts = parts_->permissions[permissionIndex(permission)];
        const bool granted = model_->isGranted(permission);
        parts.status->setText(paperText(model_->statusText(permission)));
        parts.dot->setGranted(granted);
        // Granted shows mint behind a full ink dot; not granted shows the card's own paper colour
        // behind a faded dot.
        parts.capsule->setFill(granted ? PaperInk::mint : PaperInk::paper);
        // A hidden button takes no room in the row's layout, so the texts widen once it goes. The
        // button's parent is the row, so making it visible before the card is shown opens no
        // window.
        parts.grant->setVisible(model_->showsGrantButton(permission));
    }
}

void MacDirectDesktopPlayCard::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Comes before refresh(), so that the widgets show what the model holds after appearing rather
    // than what it held while the card was hidden.
    model_->appear();
    refresh();
}

// The counterpart of showEvent(). The widgets keep their last state until the next show refreshes
// them.
void MacDirectDesktopPlayCard::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    model_->disappear();
}

// Paints the background beneath the child widgets. The corners outside the radius of 22 are left
// unpainted, so whatever is behind the card shows there.
void MacDirectDesktopPlayCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(paperColor(PaperInk::paper));
    painter.drawRoundedRect(QRectF(rect()), kPlayCardRadius, kPlayCardRadius);
}

}  // namespace nappaw
