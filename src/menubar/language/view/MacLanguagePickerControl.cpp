/*
 * Draws and drives the language choice: a capsule button opens a menu, picking an item calls the
 * manager, and a restart button shows while the choice waits for one. State flows one way: the
 * items and the restart button only call select() and relaunch(), and the manager's change notices
 * lead back to refresh(), which updates the label, the restart button and the tick.
 * makeLanguageRow() puts the control in a row whose subtitle follows the same notices through a
 * subscription of its own. The manager is held by reference and has to outlive the widgets.
 */
#include "menubar/language/view/MacLanguagePickerControl.hpp"

#include <optional>
#include <string>

#include <QAbstractButton>
#include <QAction>
#include <QFontMetricsF>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QVBoxLayout>

#include "menubar/language/MacAppLanguageOption.hpp"
#include "menubar/language/MacLanguageManager.hpp"
#include "paper/MacType.hpp"
#include "paper/PaperInk.hpp"
#include "paper/view/MacCalmRow.hpp"
#include "paper/view/MacKitButtons.hpp"
#include "paper/view/PaperStyle.hpp"
#include "paper/view/PaperSymbolPainter.hpp"

namespace nappaw {
namespace {

constexpr double kHorizontalPaddingPt = 11;
constexpr double kMinHeightPt = 30;
constexpr double kLabelSpacingPt = 5;
constexpr double kChevronSidePt = 10;  // the second caption size
constexpr double kCapsuleFillOpacity = 0.16;
constexpr int kColumnSpacingPt = 6;

// The menu's label: the current choice and the up-down chevron on an ink-tinted capsule. A plain
// button: no squash, no menu arrow.
class LanguageCapsuleButton final : public QAbstractButton {
public:
    LanguageCapsuleButton(const ResourceFolder* bundle, QWidget* parent) : QAbstractButton(parent), bundle_(bundle) {
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setFocusPolicy(Qt::StrongFocus);
    }

    // Adds up the same pieces paintEvent() lays out: a text 40.3 wide gives 22 + 40.3 + 5 + 10 =
    // 77.3, rounded up to 78. Rounding down would leave the text less than its width and elide it.
    QSize sizeHint() const override {
        const QFontMetricsF metrics(textFont());
        const double width =
            kHorizontalPaddingPt * 2 + metrics.horizontalAdvance(text()) + kLabelSpacingPt + kChevronSidePt;
        const double height = std::max(kMinHeightPt, metrics.height());
        return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect());
        QPainterPath capsule;
        capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
        painter.fillPath(capsule, paperColor(PaperInk::ink.withOpacity(kCapsuleFillOpacity)));

        const QColor ink = paperColor(PaperInk::ink);
        const QFont font = textFont();
        painter.setFont(font);
        painter.setPen(ink);
        // Takes back what sizeHint() added: a box 78 wide leaves 41 for the text. In a narrower
        // box the text is elided, and the clamp at 0 keeps the rectangle's width from going
        // negative.
        const double textWidth = box.width() - kHorizontalPaddingPt * 2 - kLabelSpacingPt - kChevronSidePt;
        const QRectF textBox(box.left() + kHorizontalPaddingPt, box.top(), std::max(0.0, textWidth), box.height());
        painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(font).elidedText(text(), Qt::ElideRight, textBox.width()));
        const QRectF chevron(textBox.right() + kLabelSpacingPt, box.center().y() - kChevronSidePt / 2, kChevronSidePt,
                             kChevronSidePt);
        drawPaperSymbol(painter, "chevron.up.chevron.down", chevron, ink, bundle_, true);
        // The ring only for keyboard focus, as the desktop's own buttons do.
        if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
            painter.setPen(QPen(ink, 1, Qt::DotLine));
            painter.setBrush(Qt::NoBrush);
            // Drawn one point inside the capsule, with the radius reduced by the same amount so
            // both curves stay parallel: height 30 gives a radius of 14 on a ring 28 high.
            painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), box.height() / 2 - 1, box.height() / 2 - 1);
        }
    }

private:
    static QFont textFont() { return paperQFont(MacType::body); }

    const ResourceFolder* bundle_;
};

QIcon checkmarkIcon(const ResourceFolder* bundle) {
    constexpr int kSide = 16;
    // 32 by 32 device pixels at ratio 2 make a 16-point icon that stays sharp on dense screens.
    // The painter works in points, so the tick fills 12 by 12 with a margin of 2.
    QPixmap pixmap(kSide * 2, kSide * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    drawPaperSymbol(painter, "checkmark", QRectF(2, 2, kSide - 4, kSide - 4), paperColor(PaperInk::ink), bundle);
    // Painting has to end before the pixmap is copied into the icon.
    painter.end();
    return QIcon(pixmap);
}

// Keeps a subscription for as long as the widget it is parented to.
class SubscriptionHolder final : public QObject {
public:
    SubscriptionHolder(Subscription subscription, QObject* parent)
        : QObject(parent), subscription_(std::move(subscription)) {}

private:
    Subscription subscription_;
};

}  // namespace

MacLanguagePickerControl::MacLanguagePickerControl(MacLanguageManager& manager, PaperEnvironment environment,
                                                   QWidget* parent)
    : QWidget(parent), manager_(manager), environment_(environment) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kColumnSpacingPt);

    button_ = new LanguageCapsuleButton(environment.bundle, this);
    button_->setAccessibleName(paperText(languageRowTitle()));
    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("languageMenu"));
    checkmark_ = checkmarkIcon(environment.bundle);
    // The items must exist before refresh() below, which ticks one of them.
    fillMenu();
    // popup() returns at once, unlike exec(); the menu opens at the button's lower left corner.
    connect(button_, &QAbstractButton::clicked, this,
            [this] { menu_->popup(button_->mapToGlobal(QPoint(0, button_->height()))); });
    column->addWidget(button_, 0, Qt::AlignRight);

    relaunch_ = new MacTextButton(
        MacLanguageManager::relaunchButtonTitle(), false, [&manager = manager_] { manager.relaunch(); }, environment,
        this);
    column->addWidget(relaunch_, 0, Qt::AlignRight);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    changes_ = manager_.observeChanges([this] { refresh(); });
    // observeChanges() tells of later changes, so the first state is filled in by hand.
    refresh();
}

MacLanguagePickerControl::~MacLanguagePickerControl() = default;

QAbstractButton& MacLanguagePickerControl::menuButton() const {
    return *button_;
}

void MacLanguagePickerControl::refresh() {
    const QString name = paperText(manager_.currentDisplayName());
    if (button_->text() != name) {
        button_->setText(name);
        // The size policy is fixed to the hint, so a new text needs a new layout as well as a
        // repaint.
        button_->updateGeometry();
        button_->update();
    }
    // Choosing the launch language again hides the button. A failed relaunch clears isRelaunching,
    // which enables it for another try.
    relaunch_->setVisible(manager_.needsRelaunch());
    relaunch_->setEnabled(!manager_.isRelaunching().value());
    markCurrentItem();
    updateGeometry();
}

void MacLanguagePickerControl::fillMenu() {
    const auto add = [&](const std::string& title, const QString& code) {
        QAction* action = menu_->addAction(paperText(title));
        action->setData(code);
        // The code is captured by value because the connection outlives this call; an empty one
        // stands for following the system.
        connect(action, &QAction::triggered, this, [this, code] {
            if (code.isEmpty())
                manager_.select(std::nullopt);
            else
                manager_.select(code.toStdString());
        });
    };
    add(MacLanguageManager::systemLanguageTitle(), QString());
    menu_->addSeparator();
    for (const MacAppLanguageOption& option : MacAppLanguageOption::all())
        add(option.nativeName, QString::fromStdString(option.code));
}

void MacLanguagePickerControl::markCurrentItem() {
    // The items stay (one may be the sender of the change that brought us here); only the tick
    // moves.
    const std::optional<std::string>& selected = manager_.selectedCode().value();
    // Empty when nothing is chosen, which equals the data of the first item, so that one gets the
    // tick.
    const QString current = selected ? QString::fromStdString(*selected) : QString();
    for (QAction* action : menu_->actions()) {
        if (action->isSeparator()) continue;
        const bool isCurrent = action->data().toString() == current;
        action->setIcon(isCurrent ? checkmark_ : QIcon());
    }
}

MacCalmRow* makeLanguageRow(MacLanguageManager& manager, PaperEnvironment environment, QWidget* parent) {
    auto* picker = new MacLanguagePickerControl(manager, environment);
    auto* row =
        new MacCalmRow("globe", languageRowTitle(), languageRowSubtitle(manager), false, picker, environment, parent);
    row->setObjectName(QStringLiteral("languageRow"));
    // Needs no variable: the row is the holder's parent and deletes it, which ends the
    // subscription along with the row its callback writes to.
    new SubscriptionHolder(manager.observeChanges([row, &manager] { row->setSubtitle(languageRowSubtitle(manager)); }),
                           row);
    return row;
}

}  // namespace nappaw
