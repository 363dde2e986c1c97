/*
 * Stacks a count line over a tile grid and passes taps on to its owner: accessory tiles report
 * through onToggle, the lily tile through onOpenLilyPanel. setModel refreshes all three parts
 * together.
 */
#include "den/shelves/view/MacAccessoryShelfView.hpp"

#include <QLabel>
#include <QVBoxLayout>

#include "den/shelves/view/MacShelfLabel.hpp"
#include "den/shelves/view/MacLilyShelfTile.hpp"

namespace nappaw {

// The lily tile is created with grid_ as its parent, so grid_ has to stay declared before lily_.
MacAccessoryShelfView::MacAccessoryShelfView(PaperEnvironment environment, MacShelfPictureServices pictures,
                                             QWidget* parent)
    : QWidget(parent),
      count_(makeShelfLabel("", MacType::caption, PaperInk::inkSoft, this)),
      grid_(new MacShelfTileGrid(environment, pictures, this)),
      lily_(new MacLilyShelfTile(
          LilyEasterEggStage::initial, false, 116, {},
          [this] {
              // The handler is looked up at tap time, so it may be set after construction; while
              // unset, a tap does nothing.
              if (onOpenLilyPanel) onOpenLilyPanel();
          },
          environment, pictures, grid_)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(count_);
    layout->addWidget(grid_);
    grid_->onTap = [this](const std::string& id) {
        if (onToggle) onToggle(id);
    };
}

void MacAccessoryShelfView::setModel(const MacAccessoryShelfModel& model, double artHeight,
                                     LilyEasterEggStage lilyStage, bool lilyPanelShown, const std::string& petName) {
    setShelfLabelText(*count_, model.countLine);
    lily_->setTile(lilyStage, lilyPanelShown, artHeight, petName);
    grid_->setTiles(model.tiles, artHeight, lily_);
}

}  // namespace nappaw
