#pragma once
// The white-lily tile at the end of the accessories shelf: the lily picture ("MacPropLily",
// fading out once the lily is gone from the shelf) on a shelf card, ringed while the lily
// panel is open. A stand-in until the festivals bring the real tile.
#include <QWidget>

#include <functional>
#include <string>

#include "den/shelves/LilyEasterEggStage.hpp"
#include "den/shelves/view/MacShelfItemCard.hpp"

namespace nappaw {

class MacLilyShelfTile final : public QWidget {
public:
    MacLilyShelfTile(LilyEasterEggStage stage, bool selected, double artHeight, std::string petName,
                     std::function<void()> onTap, PaperEnvironment environment, MacShelfPictureServices pictures,
                     QWidget* parent = nullptr);

    void setTile(LilyEasterEggStage stage, bool selected, double artHeight, std::string petName);
    MacShelfItemCard& card() const { return *card_; }
    LilyEasterEggStage stage() const { return stage_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return card_->heightForWidth(width); }
    QSize sizeHint() const override { return card_->sizeHint(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    static MacShelfItemCardValues values(LilyEasterEggStage stage, bool selected, double artHeight);
    LilyEasterEggStage stage_;
    std::string petName_;
    MacShelfItemCard* card_;
};

}  // namespace nappaw
