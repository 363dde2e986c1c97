#pragma once
// The white-lily tile at the end of the accessories shelf: a shelf card with the lily in its
// vase on paper, its name, a subtitle that follows the easter-egg stage, and in its corner the
// one-fish price or the "没收了" badge. The vase is drawn by the tile itself so it can sway:
// a nudge when the pointer enters and one every 8 s while it is away (springing back upright),
// none once the cat grass is claimed or under reduce motion. A click opens the lily panel.
#include <QPixmap>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "base/Published.hpp"
#include "base/RunLoop.hpp"
#include "den/shelves/LilyEasterEggStage.hpp"
#include "den/shelves/view/MacShelfItemCard.hpp"
#include "paper/PaperSpring.hpp"

namespace nappaw {

class LilyTileMotion;

class MacLilyShelfTile final : public QWidget {
public:
    MacLilyShelfTile(LilyEasterEggStage stage, bool selected, double artHeight, std::string petName,
                     std::function<void()> onTap, PaperEnvironment environment, MacShelfPictureServices pictures,
                     QWidget* parent = nullptr);
    ~MacLilyShelfTile() override;

    void setTile(LilyEasterEggStage stage, bool selected, double artHeight, std::string petName);
    MacShelfItemCard& card() const { return *card_; }
    LilyEasterEggStage stage() const { return stage_; }

    // The vase as drawn now: its opacity, its tilt in degrees (positive is clockwise, about
    // its bottom centre) and its frame in the tile's coordinates (empty without a picture).
    double vaseOpacity() const;
    double vaseTiltDegrees() const;
    QRectF vaseRect() const;
    // The "没收了" badge in the art's top-right corner once the lily is gone (empty while it
    // is for sale: then the card shows the one-fish price there).
    QRectF badgeRect() const;
    std::string badgeText() const;
    bool hasVasePicture() const { return !vase_.isNull(); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return card_->heightForWidth(width); }
    QSize sizeHint() const override { return card_->sizeHint(); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class VaseLayer;
    static MacShelfItemCardValues values(LilyEasterEggStage stage, bool selected, double artHeight,
                                         const std::string& petName);
    void tiltChanged(double degrees);
    void tick();
    bool reduceMotion() const { return environment_.reducesMotion(); }

    LilyEasterEggStage stage_;
    std::string petName_;
    PaperEnvironment environment_;
    MacShelfItemCard* card_;
    VaseLayer* layer_;
    QPixmap vase_;
    std::unique_ptr<LilyTileMotion> motion_;  // none without a run loop
    PaperSpringValue tilt_;
    Subscription tiltSubscription_;
    Subscription reduceMotionSubscription_;
    TimerHandle frames_;
};

}  // namespace nappaw
