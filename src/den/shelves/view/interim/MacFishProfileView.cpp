/*
 * Lays out a cream page with a back button at the left, a close button at the right and the item's
 * name below. Both buttons receive the caller's callbacks directly, so the page takes no part in
 * navigation. The item is fixed at construction.
 */
#include "den/shelves/view/interim/MacFishProfileView.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "base/Text.hpp"
#include "den/shelves/interim/FishCatalogItemKind.hpp"
#include "den/shelves/view/MacShelfLabel.hpp"
#include "paper/view/MacKitButtons.hpp"
#include "paper/view/PaperStyle.hpp"

namespace nappaw {

MacFishProfileView::MacFishProfileView(std::string itemID, std::function<void()> onBack,
                                       std::function<void()> onClose, MacFishStore& /*fish*/,
                                       PaperEnvironment environment, QWidget* parent)
    : QWidget(parent),
      itemID_(std::move(itemID)),
      back_(new MacTextButton(localized("返回", "物品详情页：返回货架"), false, std::move(onBack), environment, this)),
      close_(new MacRoundButton("xmark", localized("关闭", "物品详情页：关闭"), std::move(onClose), environment, this)),
      title_(makeShelfLabel(fishCatalogItemDisplayName(itemID_), MacType::title, PaperInk::ink, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(14);
    auto* bar = new QHBoxLayout;
    bar->addWidget(back_);
    bar->addStretch(1);
    bar->addWidget(close_);
    layout->addLayout(bar);
    layout->addWidget(title_);
    // Takes up the spare height, keeping the bar and title at the top.
    layout->addStretch(1);
}

void MacFishProfileView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), paperColor(PaperInk::cream));
}

}  // namespace nappaw
