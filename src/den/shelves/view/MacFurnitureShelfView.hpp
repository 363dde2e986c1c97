#pragma once
// The cat-tree, bed or wand shelf: one grid of style tiles (the bed shelf's first tile is
// "no bed").
#include <functional>
#include <string>
#include <vector>

#include "den/shelves/MacFurnitureShelf.hpp"
#include "den/shelves/view/MacShelfGridView.hpp"

namespace nappaw {

class MacFurnitureShelfView final : public QWidget {
public:
    MacFurnitureShelfView(MacFurnitureShelfKind kind, PaperEnvironment environment, MacShelfPictureServices pictures,
                          QWidget* parent = nullptr);

    MacFurnitureShelfKind kind() const { return kind_; }
    void setTiles(const std::vector<MacShelfTile>& tiles, double artHeight);
    MacShelfTileGrid& grid() const { return *grid_; }

    std::function<void(const std::string& tileID)> onChoose;

private:
    MacFurnitureShelfKind kind_;
    MacShelfTileGrid* grid_;
};

}  // namespace nappaw
