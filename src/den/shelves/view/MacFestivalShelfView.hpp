#pragma once
// The festival shelf: the running events' cards in two columns, the festival items' grid,
// or, with neither, the two lines that say what will show here.
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "den/shelves/MacFestivalShelf.hpp"
#include "den/shelves/view/MacFestivalEventCard.hpp"
#include "den/shelves/view/MacShelfGridView.hpp"

namespace nappaw {

class MacFestivalOverlayState;

class MacFestivalShelfView final : public QWidget {
public:
    MacFestivalShelfView(PaperEnvironment environment, MacShelfPictureServices pictures,
                         MacFestivalOverlayState& overlay, QWidget* parent = nullptr);

    // events: the running festival events; items: the festival items' tiles.
    void setContent(const std::vector<FishEventProgress>& events, const std::vector<MacShelfTile>& items,
                    double artHeight);

    MacShelfGridView& eventGrid() const { return *events_; }
    MacShelfTileGrid& itemGrid() const { return *items_; }
    QWidget& emptyState() const { return *empty_; }

    std::function<void(const std::string& itemID)> onOpenItem;

private:
    MacFestivalOverlayState& overlay_;
    // The event cards' teaser pictures.
    MacFestivalTeaserPictures teasers_;
    std::vector<FishEventProgress> shownEvents_;
    MacShelfGridView* events_;
    MacShelfTileGrid* items_;
    QWidget* empty_;
};

}  // namespace nappaw
