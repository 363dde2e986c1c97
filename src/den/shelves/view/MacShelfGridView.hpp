#pragma once
// The grids of the den's shelves. A shelf grid lays its items out in as many columns of
// 146...196 points as fit (14 points apart), centred, rows 14 points apart; the festival
// events use two flexible columns instead. MacShelfTileGrid fills a shelf grid with one
// card per tile, reusing the cards while the tiles' ids stay the same, and reports taps by
// tile id.
#include <QWidget>

#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "den/shelves/MacShelfTile.hpp"
#include "den/shelves/view/MacShelfItemCard.hpp"

namespace nappaw {

class MacShelfGridView : public QWidget {
public:
    struct Rule {
        double minColumnPt = kShelfGridMinColumnPt;
        double maxColumnPt = kShelfGridMaxColumnPt;
        double spacingPt = kShelfGridSpacingPt;
        std::optional<int> fixedColumns;  // set: exactly this many flexible columns
    };
    struct Columns {
        int count = 1;
        double widthPt = 0;
        double leadingPt = 0;  // where the first column starts (the grid is centred)
    };
    static Rule shelfRule() { return {}; }
    static Rule twoFlexibleColumns() {
        return {.minColumnPt = 10, .maxColumnPt = std::numeric_limits<double>::infinity(), .fixedColumns = 2};
    }
    static Columns columnsFor(const Rule& rule, double widthPt);

    explicit MacShelfGridView(Rule rule = shelfRule(), QWidget* parent = nullptr);

    // Takes the items (reparented); items of the old list that are not in the new one are
    // deleted.
    void setItems(std::vector<QWidget*> items);
    const std::vector<QWidget*>& items() const { return items_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutItems();
    Rule rule_;
    std::vector<QWidget*> items_;
};

class MacShelfTileGrid final : public MacShelfGridView {
public:
    MacShelfTileGrid(PaperEnvironment environment, MacShelfPictureServices pictures, QWidget* parent = nullptr);

    // trailing: an extra item after the cards (the lily tile), owned by the grid.
    void setTiles(const std::vector<MacShelfTile>& tiles, double artHeight, QWidget* trailing = nullptr);
    const std::vector<MacShelfTile>& tiles() const { return tiles_; }
    MacShelfItemCard* card(std::string_view tileID) const;
    std::vector<MacShelfItemCard*> cards() const { return cards_; }

    std::function<void(const std::string& tileID)> onTap;

private:
    PaperEnvironment environment_;
    MacShelfPictureServices pictures_;
    std::vector<MacShelfTile> tiles_;
    std::vector<MacShelfItemCard*> cards_;
    QWidget* trailing_ = nullptr;
};

}  // namespace nappaw
