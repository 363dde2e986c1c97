#pragma once
// The panorama strip across the top of the den: a small live picture of the desktop (the
// furniture in use and the pet in its current look) on paper, with the pet's whereabouts and
// the fish capsule above it and the pet's line with one action button below. Everything is
// read from the sections at each paint, and the strip repaints when they change; what it
// draws itself is drawn again only when some of it changed.
#include <QAbstractButton>
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Published.hpp"
#include "base/RunLoop.hpp"
#include "den/sections/DenPanoramaModel.hpp"
#include "paper/view/PaperEnvironment.hpp"

class QPainter;

namespace nappaw {

class CharacterView;
class DenSections;
class MacPropPictures;
class MacFishCapsuleView;
class MacSquishPress;

// Where the strip's pictures come from; either may be empty (nothing drawn).
struct DenPanoramaPictures {
    // A prop's picture (its own file or its bundle picture); null when there is none.
    std::function<const QImage*(const MacPropStyle&)> prop;
    // A bundle picture by name ("Diz77PaperBG"); null when the bundle lacks it.
    std::function<const QImage*(std::string_view)> asset;

    // Both from the playground's prop pictures: a prop's own file when it has one and it
    // decodes, else its bundle picture. The pictures must outlive the strip.
    static DenPanoramaPictures from(const MacPropPictures& pictures);
};

class MacDenPanoramaButton final : public QAbstractButton {
public:
    static constexpr double kInsetXPt = 14;
    static constexpr double kInsetYPt = 8;
    MacDenPanoramaButton(PaperEnvironment environment, QWidget* parent);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MacSquishPress* press_;
};

class MacDenPanoramaStrip final : public QWidget {
public:
    static constexpr double kInsetTopPt = 18;
    static constexpr double kInsetSidePt = 20;
    static constexpr double kInsetBottomPt = 14;
    static constexpr double kRowSpacingPt = 8;
    static constexpr std::string_view kPaperBackgroundAsset = "Diz77PaperBG";

    // playBallFlick: the fish capsule's haptic cue (empty: nothing felt).
    MacDenPanoramaStrip(DenSections& sections, PaperEnvironment environment, DenPanoramaPictures pictures,
                        std::function<void()> playBallFlick, QWidget* parent = nullptr);
    ~MacDenPanoramaStrip() override;

    // The line after an action in the den; none shows the default lines.
    void setPreviewLine(std::optional<std::string> line);
    const std::optional<std::string>& previewLine() const { return previewLine_; }

    // What the picture shows now, in drawing order, with the frames they are drawn in.
    struct PlacedElement {
        DenPanoramaElement element;
        QRectF frame;
    };
    std::vector<PlacedElement> placedElements() const;
    QString placeText() const;
    QString lineText() const;
    QRectF lineRect() const { return lineRect_; }
    QRectF placeMarkRect() const { return placeRect_; }

    MacFishCapsuleView& capsule() const { return *capsule_; }
    MacDenPanoramaButton& actionButton() const { return *button_; }
    // The pet's view (null when the sections have no skin catalog to draw from).
    QWidget* petView() const;
    double petSizePt() const;
    std::string petSkinID() const;
    // How often the strip's own picture was drawn (a repaint of the pet's box copies it).
    int stillDrawings() const { return stillDrawings_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // What the strip draws itself (the paper, the furniture, the place and the line), as
    // drawn into `still_`: the pet's view repaints its box four times a second, and each of
    // those repaints copies the strip under it from that picture instead of drawing it again.
    struct Still {
        QSize size;
        qreal pixelRatio = 0;
        qint64 paper = 0;
        std::vector<std::pair<qint64, QRectF>> pictures;
        bool here = false;
        std::string place;
        std::string petName;
        QString line;
        QRectF placeRect;
        QRectF lineRect;
        friend bool operator==(const Still&, const Still&) = default;
    };
    Still stillNow(qreal pixelRatio) const;
    // Draws the strip as `still` describes it (the pictures themselves are asked for again).
    void paintStill(QPainter& p, const Still& still) const;

    void refresh();
    void layoutChildren();
    void tickPet();

    DenSections& sections_;
    PaperEnvironment environment_;
    DenPanoramaPictures pictures_;
    std::optional<std::string> previewLine_;
    MacFishCapsuleView* capsule_;
    MacDenPanoramaButton* button_;
    CharacterView* pet_ = nullptr;
    QRectF lineRect_;
    QRectF placeRect_;
    TimerHandle petTick_;
    Subscription revisionWatch_;
    Still drawnStill_;
    QImage still_;
    int stillDrawings_ = 0;
};

}  // namespace nappaw
