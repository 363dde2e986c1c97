/*
 * Fills a shelf with one tile grid: setTiles passes tiles straight down, and a tapped tile's id
 * comes back up through onChoose.
 */
#include "den/shelves/view/MacFurnitureShelfView.hpp"

#include <QVBoxLayout>

namespace nappaw {

MacFurnitureShelfView::MacFurnitureShelfView(MacFurnitureShelfKind kind, PaperEnvironment environment,
                                             MacShelfPictureServices pictures, QWidget* parent)
    : QWidget(parent), kind_(kind), grid_(new MacShelfTileGrid(environment, std::move(pictures), this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grid_);
    // onChoose is read at tap time, so it may be set after construction or left empty.
    grid_->onTap = [this](const std::string& id) {
        if (onChoose) onChoose(id);
    };
}

void MacFurnitureShelfView::setTiles(const std::vector<MacShelfTile>& tiles, double artHeight) {
    grid_->setTiles(tiles, artHeight);
}

}  // namespace nappaw
