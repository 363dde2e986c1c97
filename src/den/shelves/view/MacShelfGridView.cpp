/*
 * Fits child widgets into columns for a given width and stacks them in rows, each row as tall as
 * its tallest item. heightForWidth and layoutItems walk the rows the same way, so the height
 * promised to a parent layout holds only while both change together. The tile grid on top updates
 * or builds its cards, then hands them with the trailing widget to setItems, which drops what is
 * no longer listed and lays out the rest.
 */
#include "den/shelves/view/MacShelfGridView.hpp"

#include <algorithm>
#include <cmath>

namespace nappaw {

// With columns of 146 to 196 and gaps of 14, a width of 500 gives 3 columns of 157.3; a width of
// 300 gives one column, capped at 196 and starting at 52.
MacShelfGridView::Columns MacShelfGridView::columnsFor(const Rule& rule, double widthPt) {
    Columns c;
    const double width = std::max(0.0, widthPt);
    if (rule.fixedColumns) {
        c.count = std::max(1, *rule.fixedColumns);
        // Fixed columns ignore maxColumnPt and share the width evenly: 2 columns in 400 with gaps
        // of 14 are 193 each.
        c.widthPt = std::max(rule.minColumnPt, (width - rule.spacingPt * (c.count - 1)) / c.count);
    } else {
        // n columns have n - 1 gaps, so one extra gap is added to the width before dividing by
        // column plus gap.
        c.count = std::max(1, static_cast<int>(std::floor((width + rule.spacingPt) / (rule.minColumnPt + rule.spacingPt))));
        c.widthPt = std::clamp((width - rule.spacingPt * (c.count - 1)) / c.count, rule.minColumnPt, rule.maxColumnPt);
    }
    const double used = c.count * c.widthPt + rule.spacingPt * (c.count - 1);
    // When even one minimum column is wider than the grid, the start stays at 0 and the column
    // runs over the right edge.
    c.leadingPt = std::max(0.0, (width - used) / 2);
    return c;
}

MacShelfGridView::MacShelfGridView(Rule rule, QWidget* parent) : QWidget(parent), rule_(rule) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void MacShelfGridView::setItems(std::vector<QWidget*> items) {
    // Later: an item may be the one whose click led here.
    for (QWidget* old : items_)
        if (std::ranges::find(items, old) == items.end()) {
            // Deletion waits for the event loop, so the item is hidden now; otherwise it would
            // stay visible over the new layout until then.
            old->hide();
            old->deleteLater();
        }
    items_ = std::move(items);
    for (QWidget* item : items_) {
        // setParent hides a widget, which is why show() follows for every item.
        if (item->parentWidget() != this) item->setParent(this);
        item->show();
    }
    layoutItems();
    updateGeometry();
}

int MacShelfGridView::heightForWidth(int width) const {
    if (items_.empty()) return 0;
    const Columns c = columnsFor(rule_, width);
    const auto cols = static_cast<std::size_t>(c.count);
    double total = 0;
    for (std::size_t row = 0; row * cols < items_.size(); ++row) {
        int rowHeight = 0;
        for (std::size_t i = row * cols; i < std::min(items_.size(), (row + 1) * cols); ++i) {
            const QWidget* item = items_[i];
            const int h = item->hasHeightForWidth() ? item->heightForWidth(static_cast<int>(c.widthPt))
                                                    : item->sizeHint().height();
            rowHeight = std::max(rowHeight, h);
        }
        // The gap counts only between rows: rows of 180 and 200 with gaps of 14 make 394.
        total += rowHeight + (row > 0 ? rule_.spacingPt : 0);
    }
    return static_cast<int>(std::ceil(total));
}

QSize MacShelfGridView::sizeHint() const {
    const int w = std::max(width(), static_cast<int>(rule_.minColumnPt));
    return QSize(w, heightForWidth(w));
}

QSize MacShelfGridView::minimumSizeHint() const { return QSize(static_cast<int>(rule_.minColumnPt), 0); }

void MacShelfGridView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutItems();
}

void MacShelfGridView::layoutItems() {
    const Columns c = columnsFor(rule_, width());
    const auto cols = static_cast<std::size_t>(c.count);
    double top = 0;
    for (std::size_t row = 0; row * cols < items_.size(); ++row) {
        const std::size_t end = std::min(items_.size(), (row + 1) * cols);
        int rowHeight = 0;
        for (std::size_t i = row * cols; i < end; ++i) {
            QWidget* item = items_[i];
            const int h = item->hasHeightForWidth() ? item->heightForWidth(static_cast<int>(c.widthPt))
                                                    : item->sizeHint().height();
            const double x = c.leadingPt + static_cast<double>(i - row * cols) * (c.widthPt + rule_.spacingPt);
            item->setGeometry(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(top)),
                              static_cast<int>(std::lround(c.widthPt)), h);
            rowHeight = std::max(rowHeight, h);
        }
        top += rowHeight + rule_.spacingPt;
    }
}

MacShelfTileGrid::MacShelfTileGrid(PaperEnvironment environment, MacShelfPictureServices pictures, QWidget* parent)
    : MacShelfGridView(shelfRule(), parent), environment_(environment), pictures_(std::move(pictures)) {}

void MacShelfTileGrid::setTiles(const std::vector<MacShelfTile>& tiles, double artHeight, QWidget* trailing) {
    // The ids must match in order too; the same tiles in another order get new cards.
    const bool sameIDs = std::ranges::equal(tiles, tiles_, {}, &MacShelfTile::id, &MacShelfTile::id);
    if (sameIDs && cards_.size() == tiles.size()) {
        for (std::size_t i = 0; i < tiles.size(); ++i)
            cards_[i]->setValues(MacShelfItemCardValues::forShelfTile(tiles[i], artHeight));
    } else {
        cards_.clear();  // setItems below lets the old cards go
        for (const auto& tile : tiles) {
            auto* card = new MacShelfItemCard(MacShelfItemCardValues::forShelfTile(tile, artHeight), environment_,
                                              pictures_, this);
            card->setObjectName(QString::fromStdString(tile.id));
            // The lambda keeps its own copy of the id, because the tile it came from belongs to
            // the caller.
            const std::string id = tile.id;
            QObject::connect(card, &QAbstractButton::clicked, card, [this, id] {
                if (onTap) onTap(id);
            });
            cards_.push_back(card);
        }
    }
    tiles_ = tiles;
    trailing_ = trailing;
    std::vector<QWidget*> items(cards_.begin(), cards_.end());
    // A trailing widget from an earlier call that is not passed again is missing from this list,
    // so setItems deletes it.
    if (trailing_) items.push_back(trailing_);
    setItems(std::move(items));
}

// tiles_ and cards_ run in parallel by index. An unknown id gives null, and a repeated id gives
// its first card.
MacShelfItemCard* MacShelfTileGrid::card(std::string_view tileID) const {
    for (std::size_t i = 0; i < tiles_.size() && i < cards_.size(); ++i)
        if (tiles_[i].id == tileID) return cards_[i];
    return nullptr;
}

}  // namespace nappaw
