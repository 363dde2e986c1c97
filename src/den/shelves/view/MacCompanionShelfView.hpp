#pragma once
// The companions shelf: the grid of looks and, when companions are announced, the
// "coming soon" section under it (title, caption and its own grid).
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "den/shelves/view/MacShelfGridView.hpp"

class QLabel;

namespace nappaw {

class MacCompanionShelfView final : public QWidget {
public:
    MacCompanionShelfView(PaperEnvironment environment, MacShelfPictureServices pictures, QWidget* parent = nullptr);

    void setTiles(const std::vector<MacShelfTile>& companions, const std::vector<MacShelfTile>& comingSoon,
                  double artHeight);

    MacShelfTileGrid& companionGrid() const { return *companions_; }
    MacShelfTileGrid& comingSoonGrid() const { return *comingSoon_; }
    bool showsComingSoon() const;

    std::function<void(const std::string& skinID)> onChooseCompanion;
    std::function<void(const std::string& comingSoonID)> onTapComingSoon;

private:
    MacShelfTileGrid* companions_;
    QWidget* comingSoonSection_;
    MacShelfTileGrid* comingSoon_;
};

}  // namespace nappaw
