/*
 * Builds the page once, as widgets in a scrolling column, and afterwards only rewrites their
 * texts. The three action buttons call the MacHowToPlay model, which works on the world and is
 * given dismiss() as its way to close the window; the close button calls dismiss() directly.
 * refresh() asks the model for the texts again, after a change of wand key and on show events.
 */
#include "den/windows/view/HowToPlayWindowView.hpp"

#include <utility>

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "den/windows/MacSceneRegistry.hpp"
#include "paper/MacType.hpp"
#include "paper/PaperInk.hpp"
#include "paper/view/MacCalmRow.hpp"
#include "paper/view/MacKitButtons.hpp"
#include "paper/view/PaperStyle.hpp"
#include "paper/view/PaperSurfaces.hpp"

namespace nappaw {

HowToPlayWindowView::HowToPlayWindowView(MacHowToPlayWorld& world, PaperEnvironment environment,
                                         std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent), dismiss_(std::move(dismiss)) {
    // this->dismiss() picks the member function: the constructor's parameter of the same name
    // would hide it, and that has been moved from by now.
    model_ = std::make_unique<MacHowToPlay>(world, [this] { this->dismiss(); });
    setFixedSize(static_cast<int>(MacHowToPlay::kWidthPt), static_cast<int>(MacHowToPlay::kHeightPt));

    auto* column = new QWidget;
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(14);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(paperText(MacHowToPlay::title()), column);
    title->setFont(paperQFont(MacType::title));
    QPalette palette = title->palette();
    palette.setColor(QPalette::WindowText, paperColor(PaperInk::ink));
    title->setPalette(palette);
    header->addWidget(title, 0, Qt::AlignVCenter);
    header->addStretch(1);
    close_ = new MacRoundButton(
        "xmark", MacHowToPlay::closeLabel(), [this] { this->dismiss(); }, environment, column);
    header->addWidget(close_, 0, Qt::AlignVCenter);
    stack->addLayout(header);

    auto* rowStack = new QVBoxLayout;
    rowStack->setContentsMargins(0, 0, 0, 0);
    rowStack->setSpacing(0);
    // rows_ holds plain pointers in the model's order, because refresh() matches texts to widgets
    // by index. The column owns the widgets.
    for (const MacHowToPlayRow& row : model_->rows()) {
        auto* calm = new MacCalmRow(row.symbol, row.title, row.subtitle, false, nullptr, environment, column);
        rows_.push_back(calm);
        rowStack->addWidget(calm);
    }
    stack->addLayout(rowStack);

    wand_ = new MacInkButton(
        model_->wandButtonTitle(), std::nullopt, [this] { model_->toggleManualWand(); }, environment, column);
    stack->addWidget(wand_);
    replay_ = new MacTextButton(
        MacHowToPlay::replayTitle(), false, [this] { model_->replayOnboarding(); }, environment, column);
    stack->addWidget(replay_);
    tutorial_ = new MacTextButton(
        MacHowToPlay::tutorialTitle(), false, [this] { model_->showTutorialAgain(); }, environment, column);
    stack->addWidget(tutorial_);
    stack->addStretch(1);

    scroll_ = new QScrollArea;
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // setWidget() turns on the column's own background fill, so switching it off has to come
    // afterwards. With the viewport or the column filled, the field page behind them would be
    // covered.
    scroll_->setWidget(column);
    scroll_->viewport()->setAutoFillBackground(false);
    column->setAutoFillBackground(false);
    auto* field = new MacFieldPage(scroll_, this);
    // Placed once by hand: setFixedSize() above has already given rect() its final size, so there
    // is no resize to follow.
    field->setGeometry(rect());

    // Comes last because refresh() writes to rows_ and wand_, which must exist before a key change
    // can reach it.
    keySub_ = world.modifierKey().subscribe([this](const WandModifierKey&) { refresh(); });
}

HowToPlayWindowView::~HowToPlayWindowView() = default;

void HowToPlayWindowView::refresh() {
    const std::vector<MacHowToPlayRow> rows = model_->rows();
    // Stops at the shorter of the two lists, so differing counts never index past either. Symbols
    // stay as they were built.
    for (std::size_t i = 0; i < rows.size() && i < rows_.size(); ++i) {
        rows_[i]->titleLabel()->setText(paperText(rows[i].title));
        rows_[i]->setSubtitle(rows[i].subtitle);
    }
    wand_->setTitle(model_->wandButtonTitle());
}

void HowToPlayWindowView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refresh();
}

// window() finds the top-level widget however deeply the page is nested, so the fallback needs no
// pointer to it.
void HowToPlayWindowView::dismiss() {
    if (dismiss_) {
        dismiss_();
    } else if (QWidget* top = window()) {
        top->close();
    }
}

QWidget* HowToPlayWindowView::makeWindow(MacHowToPlayWorld& world, PaperEnvironment environment) {
    auto* window = new QWidget(nullptr, Qt::Window);
    window->setWindowTitle(paperText(MacSceneRegistry::defaultTitle(MacSceneRegistry::kHowToPlaySceneID)));
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new HowToPlayWindowView(world, environment, {}, window));
    // Holds the window at its size hint, which with zero margins is the page's fixed size, so the
    // user can't resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    return window;
}

}  // namespace nappaw
