/*
 * Lays out the desktop settings window and keeps its controls in step with MacSettingsWindowModel.
 * The constructor builds the whole widget tree once, then subscribes to the model's revision; from
 * then on refresh() copies texts, visibility and enabled states out of the model into the existing
 * widgets. User input goes the other way, through lambdas that call setters and actions on model_.
 * The rows_ and switches_ maps, keyed by SettingsWindowRow, tie the two directions together. The
 * two makeMacSettingsWindow functions put the view in a top-level window, and the second one
 * delegates to the first.
 */
#include "den/plays/view/MacSettingsWindowView.hpp"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "den/plays/MacSettingsWindowLanguageManager.hpp"
#include "den/plays/view/MacHapticStrengthChips.hpp"
#include "den/plays/view/MacModifierKeyChips.hpp"
#include "den/settings/care/view/MacSettingsSwitch.hpp"
#include "menubar/language/view/MacLanguagePickerControl.hpp"
#include "paper/MacType.hpp"
#include "paper/PaperInk.hpp"
#include "paper/view/MacCalmRow.hpp"
#include "paper/view/MacKitButtons.hpp"
#include "paper/view/PaperStyle.hpp"
#include "paper/view/PaperSurfaces.hpp"
#include "world/PlaygroundWorld.hpp"

namespace nappaw {

namespace {

// Replaces just the WindowText role, the one QLabel draws its text with, so the rest of the
// inherited palette stays.
QLabel* settingsWindowLabel(const std::string& text, const PaperFontSpec& font, PaperColor colour, QWidget* parent) {
    auto* label = new QLabel(paperText(text), parent);
    label->setFont(paperQFont(font));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, paperColor(colour));
    label->setPalette(palette);
    return label;
}

}  // namespace

MacSettingsWindowView::MacSettingsWindowView(MacSettingsWindowModel::Services services, PaperEnvironment environment,
                                             Maker languagePicker, std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent), model_(std::make_unique<MacSettingsWindowModel>(services)), dismiss_(std::move(dismiss)) {
    // Serves for reads while building. The lambdas below capture this and go through model_
    // instead, because they run long after this local reference is gone.
    MacSettingsWindowModel& model = *model_;

    // Has no parent yet; scroll_->setWidget() further down takes ownership of the column and with
    // it the widgets parented to it.
    auto* column = new QWidget;
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    stack->setSpacing(kSpacing);

    // 1. Header.
    auto* header = new QHBoxLayout;
    header->addWidget(settingsWindowLabel(MacSettingsWindowModel::windowTitle(), MacType::title, PaperInk::ink, column),
                      0, Qt::AlignVCenter);
    header->addStretch(1);
    close_ = new MacRoundButton(
        "xmark", MacSettingsWindowModel::closeLabel(),
        [this] {
            // Without a dismiss callback the button closes the top-level window that holds this
            // view, which may be the view itself when it has no parent.
            if (dismiss_) {
                dismiss_();
            } else if (QWidget* top = window()) {
                top->close();
            }
        },
        environment, column);
    header->addWidget(close_, 0, Qt::AlignVCenter);
    stack->addLayout(header);

    // 2. Fish.
    shelves_ = new MacTextButton(
        MacSettingsWindowModel::shelvesButtonTitle(), false, [this] { model_->openShelves(); }, environment);
    fishRow_ = new MacCalmRow("fish", model.fishTitle(), model.fishSubtitle(), false, shelves_, environment, column);
    stack->addWidget(fishRow_);

    // 3. Stretch.
    stretchButton_ = new QPushButton(paperText(model.stretchButtonTitle()));
    connect(stretchButton_, &QPushButton::clicked, this, [this] { model_->startStretch(); });
    stretchRow_ = new MacCalmRow("figure.cooldown", MacSettingsWindowModel::stretchTitle(),
                                 MacSettingsWindowModel::stretchSubtitle(), false, stretchButton_, environment, column);
    stack->addWidget(stretchRow_);

    // 4. The settings group.
    auto* group = new QVBoxLayout;
    group->setSpacing(0);
    // Records the switch in switches_ so that refresh() and rowSwitch() can find it. Capturing by
    // reference is fine here because addSwitch is called only inside this constructor; the getter
    // and setter passed in capture just this.
    const auto addSwitch = [&](SettingsWindowRow which, std::function<bool()> get, std::function<void(bool)> set) {
        auto* toggle = new MacSettingsSwitch(std::move(get), std::move(set), environment);
        switches_[which] = toggle;
        return toggle;
    };
    // The on-screen order, top to bottom. A row is built for each entry even if the model does not
    // show it now; refresh() then hides or reveals it, so nothing is created or destroyed later.
    constexpr SettingsWindowRow kGroupOrder[] = {
        SettingsWindowRow::wandKey,    SettingsWindowRow::haptics,  SettingsWindowRow::language,
        SettingsWindowRow::followYou,  SettingsWindowRow::autoHide, SettingsWindowRow::passThrough,
        SettingsWindowRow::hide,       SettingsWindowRow::watch,    SettingsWindowRow::pairing,
        SettingsWindowRow::statistics,
    };
    for (const SettingsWindowRow which : kGroupOrder) {
        QWidget* trailing = nullptr;
        switch (which) {
            case SettingsWindowRow::wandKey:
                trailing = modifierChips_ = new MacModifierKeyChips(services.world.wandInput(), environment);
                break;
            case SettingsWindowRow::haptics:
                trailing = hapticChips_ = new MacHapticStrengthChips(services.haptics, environment);
                break;
            case SettingsWindowRow::language:
                // With no picker maker, trailing stays null and the language row has text but no
                // control.
                if (languagePicker) trailing = languagePicker(column);
                break;
            case SettingsWindowRow::followYou:
                trailing = addSwitch(
                    which, [this] { return model_->followYouEnabled(); },
                    [this](bool on) { model_->setFollowYouEnabled(on); });
                break;
            case SettingsWindowRow::autoHide:
                trailing = addSwitch(
                    which, [this] { return model_->autoHideInFullscreen(); },
                    [this](bool on) { model_->setAutoHideInFullscreen(on); });
                break;
            case SettingsWindowRow::passThrough:
                trailing = addSwitch(
                    which, [this] { return model_->passThroughEnabled(); },
                    [this](bool on) { model_->setPassThroughEnabled(on); });
                break;
            case SettingsWindowRow::hide:
                trailing = addSwitch(
                    which, [this] { return model_->isHidden(); }, [this](bool on) { model_->setHidden(on); });
                break;
            // The watch row is text alone: trailing stays null.
            case SettingsWindowRow::watch: break;
            case SettingsWindowRow::pairing:
                trailing = pairing_ = new MacTextButton(
                    model.pairingButtonTitle(), false, [this] { model_->startPairing(); }, environment);
                break;
            case SettingsWindowRow::statistics:
                trailing = addSwitch(
                    which, [this] { return model_->metricsEnabled().value(); },
                    [this](bool on) { model_->setMetricsEnabled(on); });
                break;
        }
        // The symbol is set here once. Title and subtitle are first values that refresh() renews,
        // so a row whose symbol had to change would need more than refresh() does.
        const SettingsWindowRowText text = model.rowText(which);
        auto* row = new MacCalmRow(text.symbol, text.title, text.subtitle, false, trailing, environment, column);
        rows_[which] = row;
        group->addWidget(row);
    }
    stack->addLayout(group);

    // 5. The note; 6. the cat tree's reset.
    footnote_ = settingsWindowLabel(MacSettingsWindowModel::footnote(), MacType::caption, PaperInk::inkSoft, column);
    // The column is at most 440 - 2 * 24 = 392 wide inside its padding and the horizontal scroll
    // bar is off, so a long note has to wrap to be readable.
    footnote_->setWordWrap(true);
    stack->addWidget(footnote_);
    resetTree_ = new MacTextButton(
        MacSettingsWindowModel::resetTreeTitle(), false, [this] { model_->resetTree(); }, environment, column);
    stack->addWidget(resetTree_, 0, Qt::AlignLeft);
    // Takes up spare height when few rows are shown, so the content stays at the top instead of
    // spreading out.
    stack->addStretch(1);

    scroll_ = new QScrollArea;
    scroll_->setFrameShape(QFrame::NoFrame);
    // Lets the column follow the viewport's width, and grow to the viewport's height when its
    // content is shorter.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Comes after the column has its layout: QScrollArea needs the layout in place before
    // setWidget() for the content to appear.
    scroll_->setWidget(column);
    // The page's paper shows through the scrolling column.
    scroll_->setAutoFillBackground(false);
    scroll_->viewport()->setAutoFillBackground(false);
    // Has to follow setWidget(), which turns autoFillBackground on for the widget it is given;
    // cleared any earlier, the column would paint over the page.
    column->setAutoFillBackground(false);

    auto* page = new MacFieldPage(scroll_, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(page);
    setFixedSize(kWidth, kHeight);

    // Subscribed once the rows, switches and buttons exist, because refresh() dereferences them
    // without null checks, apart from the pairing button. The published number is ignored: a
    // revision says that something changed, not what, so refresh() reads everything again.
    revision_ = model.revision().subscribe([this](std::uint64_t) { refresh(); });
    refresh();
}

// Ends the subscription first, since its callback reads the model and the child widgets, which are
// torn down after this body.
MacSettingsWindowView::~MacSettingsWindowView() { revision_.reset(); }

// Returns null for a row that was never built; a row that is merely hidden is still returned.
MacCalmRow* MacSettingsWindowView::row(SettingsWindowRow which) const {
    const auto found = rows_.find(which);
    return found == rows_.end() ? nullptr : found->second;
}

// Null for rows whose control is not a switch, such as wandKey, language or pairing.
MacSettingsSwitch* MacSettingsWindowView::rowSwitch(SettingsWindowRow which) const {
    const auto found = switches_.find(which);
    return found == switches_.end() ? nullptr : found->second;
}

std::vector<SettingsWindowRow> MacSettingsWindowView::shownRows() const {
    std::vector<SettingsWindowRow> shown;
    for (const auto& [which, row] : rows_) {
        // isHidden() reads the row's own hidden flag, so the answer holds even while the window
        // itself has not been shown yet; isVisible() would be false for all rows then.
        if (!row->isHidden()) shown.push_back(which);
    }
    return shown;
}

void MacSettingsWindowView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A change made in the den shows when the window is shown again.
    model_->refreshMetrics();
    // Follows refreshMetrics() so that the statistics switch reads metricsEnabled() after the
    // update.
    refresh();
}

// Can run at any time after construction and as often as needed, since it sets states outright
// rather than toggling them.
void MacSettingsWindowView::refresh() {
    MacSettingsWindowModel& model = *model_;
    fishRow_->titleLabel()->setText(paperText(model.fishTitle()));
    fishRow_->setSubtitle(model.fishSubtitle());
    stretchButton_->setText(paperText(model.stretchButtonTitle()));
    stretchButton_->setEnabled(model.isStretchButtonEnabled());

    const std::vector<SettingsWindowRow> visible = model.visibleRows();
    for (const auto& [which, row] : rows_) {
        const bool shown = std::ranges::find(visible, which) != visible.end();
        row->setHidden(!shown);
        // A hidden row keeps its old texts. They cannot show up stale, because the pass that
        // reveals the row also goes on to set them.
        if (!shown) continue;
        const SettingsWindowRowText text = model.rowText(which);
        row->titleLabel()->setText(paperText(text.title));
        row->setSubtitle(text.subtitle);
    }
    // Covers the switches of hidden rows too, so they are already up to date when their row comes
    // back.
    for (const auto& [which, toggle] : switches_) toggle->refresh();
    // at() throws if the entry is missing, so the hide row must stay in kGroupOrder and keep going
    // through addSwitch.
    switches_.at(SettingsWindowRow::hide)->setEnabled(model.isHideSwitchEnabled());
    // pairing_ is declared as QAbstractButton, but the constructor stores a MacTextButton in it,
    // which makes the cast valid and gives access to setTitle(). Storing another button type there
    // would break this.
    if (auto* button = static_cast<MacTextButton*>(pairing_)) {
        button->setTitle(model.pairingButtonTitle());
        button->setEnabled(model.isPairingButtonEnabled());
    }
}

QWidget* makeMacSettingsWindow(MacSettingsWindowModel::Services services, PaperEnvironment environment,
                               MacSettingsWindowView::Maker languagePicker, QWidget* parent) {
    auto* window = new QWidget(parent, Qt::Window);
    // Closing destroys the window and the view inside it, so a caller must not use the returned
    // pointer after that. The window is returned without being shown.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(paperText(MacSettingsWindowModel::windowTitle()));
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    // The dismiss lambda holds a plain pointer to window; the view is a child of that window and
    // so does not outlive it.
    auto* view = new MacSettingsWindowView(
        std::move(services), environment, std::move(languagePicker), [window] { window->close(); }, window);
    layout->addWidget(view);
    // The view fixed its own size to 440 x 520 in its constructor, so size() is already right
    // before anything is shown.
    window->setFixedSize(view->size());
    return window;
}

QWidget* makeMacSettingsWindow(MacSettingsWindowModel::Services services, PaperEnvironment environment,
                               MacLanguageManager& language, QWidget* parent) {
    // Overwrites whatever language the caller had put in services, and must happen before services
    // is moved on.
    services.language = settingsWindowLanguage(language);
    return makeMacSettingsWindow(
        std::move(services), environment,
        [&language, environment](QWidget* host) { return new MacLanguagePickerControl(language, environment, host); },
        parent);
}

}  // namespace nappaw
