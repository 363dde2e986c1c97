/*
 * Switches the festival shelf between event cards, an item grid and an empty message. The
 * constructor builds all three parts in one column and wires the item tap; after that setContent
 * alone decides what shows, by hiding the parts that have nothing. Every card shares one overlay
 * state and one teaser picture lookup.
 */
#include "den/shelves/view/MacFestivalShelfView.hpp"

#include <QVBoxLayout>

#include "den/shelves/view/MacShelfLabel.hpp"
#include "den/shelves/view/MacFestivalEventCard.hpp"

namespace nappaw {

MacFestivalShelfView::MacFestivalShelfView(PaperEnvironment environment, MacShelfPictureServices pictures,
                                           MacFestivalOverlayState& overlay, QWidget* parent)
    : QWidget(parent),
      overlay_(overlay),
      teasers_([picture = pictures.picture](std::string_view name) {
          // teasers_ must stay declared before items_, because the source is copied here before
          // pictures is moved away. With no source the card gets a null pixmap.
          return picture ? picture(name, std::nullopt) : QPixmap();
      }),
      events_(new MacShelfGridView(MacShelfGridView::twoFlexibleColumns(), this)),
      items_(new MacShelfTileGrid(environment, std::move(pictures), this)),
      empty_(new QWidget(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    layout->addWidget(events_);
    layout->addWidget(items_);
    layout->addWidget(empty_);

    auto* emptyLayout = new QVBoxLayout(empty_);
    emptyLayout->setContentsMargins(0, 12, 0, 12);
    emptyLayout->setSpacing(8);
    emptyLayout->addWidget(makeShelfLabel(festivalEmptyTitle(), MacType::body, PaperInk::ink, empty_));
    emptyLayout->addWidget(makeShelfLabel(festivalEmptyCaption(), MacType::caption, PaperInk::inkSoft, empty_));

    items_->onTap = [this](const std::string& id) {
        if (onOpenItem) onOpenItem(id);
    };
    setContent({}, {}, 116);
}

void MacFestivalShelfView::setContent(const std::vector<FishEventProgress>& events,
                                      const std::vector<MacShelfTile>& items, double artHeight) {
    // Cards are rebuilt only when the events differ, so an equal refresh keeps the cards already
    // there.
    if (events != shownEvents_ || events_->items().size() != events.size()) {
        std::vector<QWidget*> cards;
        for (const auto& event : events) cards.push_back(new MacFestivalEventCard(event, overlay_, teasers_, events_));
        events_->setItems(std::move(cards));
        shownEvents_ = events;
    }
    items_->setTiles(items, artHeight);
    events_->setVisible(!events.empty());
    items_->setVisible(!items.empty());
    empty_->setVisible(events.empty() && items.empty());
}

}  // namespace nappaw
