#pragma once
// The accessories shelf: the count line, then the grid of accessory tiles ending with the
// white-lily tile.
#include <QWidget>

#include <functional>
#include <string>

#include "den/shelves/MacAccessoryShelf.hpp"
#include "den/shelves/view/MacShelfGridView.hpp"

class QLabel;

namespace nappaw {

class MacLilyShelfTile;

class MacAccessoryShelfView final : public QWidget {
public:
    MacAccessoryShelfView(PaperEnvironment environment, MacShelfPictureServices pictures, QWidget* parent = nullptr);

    void setModel(const MacAccessoryShelfModel& model, double artHeight, LilyEasterEggStage lilyStage,
                  bool lilyPanelShown, const std::string& petName);

    QLabel& countLabel() const { return *count_; }
    MacShelfTileGrid& grid() const { return *grid_; }
    MacLilyShelfTile& lilyTile() const { return *lily_; }

    std::function<void(const std::string& accessoryID)> onToggle;
    std::function<void()> onOpenLilyPanel;

private:
    QLabel* count_;
    MacShelfTileGrid* grid_;
    MacLilyShelfTile* lily_;
};

}  // namespace nappaw
