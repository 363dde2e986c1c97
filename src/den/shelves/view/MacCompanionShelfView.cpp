/*
 * Stacks the grid of companions over a section with a heading and a second grid, and forwards the
 * taps of each grid to its own handler. setTiles fills both grids and decides whether the section
 * shows.
 */
#include "den/shelves/view/MacCompanionShelfView.hpp"

#include <QVBoxLayout>

#include "den/shelves/MacCompanionShelf.hpp"
#include "den/shelves/view/MacShelfLabel.hpp"

namespace nappaw {

// Members initialise in declaration order, and comingSoon_ takes comingSoonSection_ as its parent,
// so the section must stay declared first.
MacCompanionShelfView::MacCompanionShelfView(PaperEnvironment environment, MacShelfPictureServices pictures,
                                             QWidget* parent)
    : QWidget(parent),
      companions_(new MacShelfTileGrid(environment, pictures, this)),
      comingSoonSection_(new QWidget(this)),
      comingSoon_(new MacShelfTileGrid(environment, pictures, comingSoonSection_)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(18);
    layout->addWidget(companions_);
    layout->addWidget(comingSoonSection_);

    auto* section = new QVBoxLayout(comingSoonSection_);
    section->setContentsMargins(0, 0, 0, 0);
    section->setSpacing(10);
    auto* header = new QVBoxLayout;
    header->setSpacing(2);
    header->addWidget(makeShelfLabel(comingSoonSectionTitle(), MacType::label, PaperInk::ink, comingSoonSection_));
    header->addWidget(makeShelfLabel(comingSoonSectionCaption(), MacType::caption, PaperInk::inkSoft, comingSoonSection_));
    section->addLayout(header);
    section->addWidget(comingSoon_);
    // Stays hidden until setTiles brings at least one announced companion, so the heading never
    // stands over an empty grid.
    comingSoonSection_->hide();

    companions_->onTap = [this](const std::string& id) {
        if (onChooseCompanion) onChooseCompanion(id);
    };
    comingSoon_->onTap = [this](const std::string& id) {
        if (onTapComingSoon) onTapComingSoon(id);
    };
}

void MacCompanionShelfView::setTiles(const std::vector<MacShelfTile>& companions,
                                     const std::vector<MacShelfTile>& comingSoon, double artHeight) {
    companions_->setTiles(companions, artHeight);
    comingSoon_->setTiles(comingSoon, artHeight);
    comingSoonSection_->setVisible(!comingSoon.empty());
}

// Reads the section's own hidden flag. isVisible would also be false while the shelf or a parent
// is not on screen, even with announced companions set.
bool MacCompanionShelfView::showsComingSoon() const { return !comingSoonSection_->isHidden(); }

}  // namespace nappaw
