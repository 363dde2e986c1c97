/*
 * Builds four of the more tab's rows over one shared DenGeneralRows model. The widgets hold no
 * settings themselves: they take texts and enabled states from the model when built, send presses
 * back to it, and subscribe to the few values that change while they are on screen. Each
 * constructor moves the shared pointer into rows_ first, so its body has to use rows_ and not the
 * emptied parameter.
 */
#include "den/settings/general/view/MacDenGeneralRows.hpp"

#include <cmath>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "den/MacDenViewState.hpp"
#include "den/settings/general/view/MacGeneralControls.hpp"
#include "paper/MacType.hpp"
#include "paper/view/MacCalmRow.hpp"
#include "paper/view/MacKitButtons.hpp"
#include "paper/view/MacSquishSwitch.hpp"
#include "paper/view/PaperStyle.hpp"
#include "paper/view/PaperSymbolPainter.hpp"

namespace nappaw {
namespace {

// The block's question mark: title 3 bold in a 28-point column, 2 points below the top.
class HowToPlaySymbol final : public QWidget {
public:
    static constexpr double kColumnWidth = 28;
    static constexpr double kTopInset = 2;

    // The symbol's side is 1.15 times the title 3 text size, and the height is rounded up so the
    // drawing is not cut off. A text size of 18 would give a side of 20.7 and a height of 23, from
    // 22.7.
    HowToPlaySymbol(const ResourceFolder* bundle, QWidget* parent) : QWidget(parent), bundle_(bundle) {
        const double side = paperTextPixelSize(PaperTextStyle::title3) * 1.15;
        setFixedSize(static_cast<int>(kColumnWidth), static_cast<int>(std::ceil(side + kTopInset)));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The same formula as in the constructor; the two have to change together or the symbol no
        // longer fits its fixed size. The symbol is centred in the column: a side of 20.7 in 28
        // points starts at 3.65.
        const double side = paperTextPixelSize(PaperTextStyle::title3) * 1.15;
        drawPaperSymbol(painter, "questionmark.circle", QRectF((width() - side) / 2, kTopInset, side, side),
                        paperColor(PaperInk::ink), bundle_, true);
    }

private:
    const ResourceFolder* bundle_;
};

// Installs the layout on the owner, which can have only one, so this is called once per widget.
// The margins are zeroed because Qt's style would otherwise add its own to the paddings the group
// gives.
QVBoxLayout* bareColumn(QWidget* owner) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

}  // namespace

// --- How to play ---

MacDenHowToPlayBlock::MacDenHowToPlayBlock(std::shared_ptr<DenGeneralRows> rows, PaperEnvironment environment,
                                           QWidget* parent)
    : QWidget(parent), rows_(std::move(rows)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    // Aligned to the top so that the symbol stays beside the title when the paragraph wraps onto
    // more lines.
    row->addWidget(new HowToPlaySymbol(environment.bundle, this), 0, Qt::AlignTop);

    auto* column = new QVBoxLayout();
    column->setSpacing(8);
    title_ = makeGeneralLabel(DenGeneralRows::howToPlayTitle(), MacType::body, PaperInk::ink, false, this);
    column->addWidget(title_);
    paragraph_ = makeGeneralLabel(rows_->howToPlayParagraph(), MacType::caption, PaperInk::inkSoft, true, this);
    column->addWidget(paragraph_);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    // One style for all the buttons of this block, including the window buttons further down.
    const MacGeneralCapsuleButton::Style style{.font = paperBold(MacType::caption),
                                               .textColour = PaperInk::ink,
                                               .fill = PaperInk::paper,
                                               .horizontalPadding = 12,
                                               .verticalPadding = 6};
    // The button callbacks hold a plain reference to the model, which does not keep it alive;
    // rows_ in this widget does that.
    DenGeneralRows& model = *rows_;
    replay_ = new MacGeneralCapsuleButton(DenGeneralRows::replayOnboardingTitle(), style,
                                          [&model] { model.replayOnboarding(); }, environment, this);
    resetTree_ = new MacGeneralCapsuleButton(DenGeneralRows::resetCatTreeTitle(), style,
                                             [&model] { model.resetCatTree(); }, environment, this);
    wandTutorial_ = new MacGeneralCapsuleButton(DenGeneralRows::wandTutorialTitle(), style,
                                                [&model] { model.showWandTutorialAgain(); }, environment, this);
    buttons->addWidget(replay_);
    buttons->addWidget(resetTree_);
    buttons->addWidget(wandTutorial_);
    buttons->addStretch(1);
    column->addLayout(buttons);
    // The two windows of their own, on a row below: on this desktop they open from here and
    // from the tray icon's menu.
    const DenGeneralServices& services = rows_->services();
    // The second row is made only when at least one window can be opened, so a den without them
    // gets no empty line and no extra spacing. A button whose service is missing is not created
    // and its pointer stays null.
    if (services.openHowToPlayWindow || services.openDesktopSettingsWindow) {
        auto* windows = new QHBoxLayout();
        windows->setSpacing(8);
        // A copy of the callback is tested and then given to the button, so the button does not
        // refer back into the services.
        if (const auto open = services.openHowToPlayWindow) {
            howToPlayWindow_ = new MacGeneralCapsuleButton(DenGeneralRows::howToPlayWindowTitle(), style, open,
                                                           environment, this);
            windows->addWidget(howToPlayWindow_);
        }
        if (const auto open = services.openDesktopSettingsWindow) {
            desktopSettingsWindow_ = new MacGeneralCapsuleButton(DenGeneralRows::desktopSettingsWindowTitle(), style,
                                                                 open, environment, this);
            windows->addWidget(desktopSettingsWindow_);
        }
        windows->addStretch(1);
        column->addLayout(windows);
    }
    row->addLayout(column, 1);

    // The paragraph names the chosen keys, so it is written again from the key the callback is
    // handed. The subscription is kept in the block because the callback uses its label.
    keySub_ = rows_->services().wandKey.subscribe(
        [this](WandModifierKey key) { paragraph_->setText(paperText(DenGeneralRows::howToPlayParagraph(key))); });
}

MacDenHowToPlayBlock::~MacDenHowToPlayBlock() = default;

// --- Share ---

MacDenShareRow::MacDenShareRow(std::shared_ptr<DenGeneralRows> rows, PaperEnvironment environment, QWidget* parent)
    : QWidget(parent), rows_(std::move(rows)) {
    DenGeneralRows& model = *rows_;
    // Created without a parent because it is handed to the calm row below as its trailing part.
    button_ = new MacTextButton(model.shareButtonTitle(), false, [&model] { model.copyShareLink(); }, environment);
    // Read once while building; the subscription below changes the title only, never the enabled
    // state.
    button_->setEnabled(model.canShare());
    row_ = new MacCalmRow("square.and.arrow.up", DenGeneralRows::shareTitle(), model.shareSubtitle(), false, button_,
                          environment, this);
    bareColumn(this)->addWidget(row_);
    // The published flag is ignored and the title asked of the model again, so the choice between
    // the normal and the confirming wording is made in one place, for the first title as for later
    // ones.
    copiedSub_ = model.state().recommendCopied.subscribe(
        [this](bool) { button_->setTitle(rows_->shareButtonTitle()); });
}

MacDenShareRow::~MacDenShareRow() = default;

// --- Usage statistics ---

MacDenStatisticsRow::MacDenStatisticsRow(std::shared_ptr<DenGeneralRows> rows, PaperEnvironment environment,
                                         QWidget* parent)
    : QWidget(parent), rows_(std::move(rows)) {
    // Read before the switch is bound, so that it starts from the stored choice and not from an
    // older value in the den's state.
    rows_->reloadMetricsEnabled();
    switch_ = new MacSquishSwitch(environment);
    DenGeneralRows& model = *rows_;
    // Two directions: the published value sets the switch, and a flip by the user goes through the
    // model's setter instead of writing the state directly.
    switch_->bind(model.state().metricsEnabled, [&model](bool on) { model.setMetricsEnabled(on); });
    row_ = new MacCalmRow("chart.bar", DenGeneralRows::statisticsTitle(), DenGeneralRows::statisticsSubtitle(), false,
                          switch_, environment, this);
    bareColumn(this)->addWidget(row_);
}

MacDenStatisticsRow::~MacDenStatisticsRow() = default;

// Covers a choice changed while the row was hidden. Qt also sends this event when a minimised
// window is restored, so the reload has to stay harmless when repeated.
void MacDenStatisticsRow::showEvent(QShowEvent* event) {
    rows_->reloadMetricsEnabled();
    QWidget::showEvent(event);
}

// --- About ---

MacDenAboutRow::MacDenAboutRow(std::shared_ptr<DenGeneralRows> rows, PaperEnvironment environment, QWidget* parent)
    : QWidget(parent), rows_(std::move(rows)) {
    DenGeneralRows& model = *rows_;
    // The calm row takes a single trailing widget, so the two links and the button are gathered in
    // this holder, which is their parent.
    auto* trailing = new QWidget();
    auto* links = new QHBoxLayout(trailing);
    links->setContentsMargins(0, 0, 0, 0);
    links->setSpacing(12);
    // Without a fill or horizontal padding the capsules look like plain text links; the layout's
    // spacing of 12 alone keeps them apart.
    const MacGeneralCapsuleButton::Style linkStyle{.font = paperBold(MacType::caption),
                                                   .textColour = PaperInk::ink,
                                                   .fill = std::nullopt,
                                                   .horizontalPadding = 0,
                                                   .verticalPadding = 4};
    terms_ = new MacGeneralCapsuleButton(DenGeneralRows::termsTitle(), linkStyle, [&model] { model.openTerms(); },
                                         environment, trailing);
    // Each link is checked for itself, so one can be disabled while the other works. The check is
    // made once, when the row is built.
    terms_->setEnabled(model.termsLink().has_value());
    privacy_ = new MacGeneralCapsuleButton(DenGeneralRows::privacyTitle(), linkStyle,
                                           [&model] { model.openPrivacy(); }, environment, trailing);
    privacy_->setEnabled(model.privacyLink().has_value());
    showAbout_ = new MacTextButton(DenGeneralRows::showAboutTitle(), false, [&model] { model.showAbout(); },
                                   environment, trailing);
    links->addWidget(terms_, 0, Qt::AlignVCenter);
    links->addWidget(privacy_, 0, Qt::AlignVCenter);
    links->addWidget(showAbout_, 0, Qt::AlignVCenter);
    row_ = new MacCalmRow("info.circle", DenGeneralRows::aboutTitle(), model.versionLine(), false, trailing,
                          environment, this);
    bareColumn(this)->addWidget(row_);
}

MacDenAboutRow::~MacDenAboutRow() = default;

}  // namespace nappaw
