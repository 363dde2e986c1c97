#pragma once
// The white-lily panel under the accessories shelf: the small paper stage (the balance and the
// lily's price, the vase, the falling petals, the cat-grass pot and the flying fish) beside
// the column (title with its tags, the pet's line, the grab hint, the safety reminder and the
// button row), on a honey card. The story itself is LilyPanel's; this view draws its state,
// animating each change with the curve the story gives it, and hands it the pointer and the
// presses.
#include <QAbstractButton>
#include <QPixmap>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/Geometry.hpp"
#include "base/Published.hpp"
#include "base/RunLoop.hpp"
#include "den/shelves/LilyEasterEggStage.hpp"
#include "festivals/lily/LilyPanel.hpp"
#include "paper/PaperSpring.hpp"
#include "paper/view/PaperEnvironment.hpp"
#include "world/MacHapticCue.hpp"

namespace nappaw {

class Defaults;
class FishPriceView;
class MacSquishPress;

struct MacLilyEasterEggPanelInputs {
    LilyEasterEggStage stage = LilyEasterEggStage::initial;  // the stored stage when the panel opens
    std::optional<std::int64_t> storedDodges;                // the stored dodge count
    std::function<void(LilyEasterEggStage)> setStage;        // the den's binding
    std::string petName;
    std::int64_t realFishBalance = 0;
    bool catGrassPlaced = false;
    bool canAddAccessory = true;
    std::function<void()> onClaimCatGrass;
    std::function<void()> onPlaceCatGrass;
    std::function<void(const std::string&)> onPreviewLine;
    // The haptic cues of the story (always forced); none: nothing is felt.
    std::function<void(MacHapticCue)> playCue;
    Size stageSize{176, 112};
    Point vaseDefaultCenter{88, 66};
};

// A capsule button of the panel: cream text on bark, squishing when pressed.
class MacLilyCapsuleButton final : public QAbstractButton {
public:
    MacLilyCapsuleButton(PaperEnvironment environment, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MacSquishPress* press_;
};

class MacLilyEasterEggPanel final : public QWidget {
public:
    // `loop` and `suite` (the lily's store) must outlive the panel.
    MacLilyEasterEggPanel(RunLoop& loop, Defaults& suite, MacLilyEasterEggPanelInputs inputs,
                          PaperEnvironment environment, QWidget* parent = nullptr);
    ~MacLilyEasterEggPanel() override;

    // New balance, pet, cat-grass state and callbacks from the owner; the stage stays the story's.
    void setInputs(MacLilyEasterEggPanelInputs inputs);
    const MacLilyEasterEggPanelInputs& inputs() const { return inputs_; }
    LilyPanel& story() const { return *story_; }

    // The state as drawn now: the story's, with its numbers where their animations stand.
    LilyPanelState shownState() const;

    // Geometry in the panel's coordinates.
    QRectF cardRect() const;
    QRectF stageRect() const;
    // The vase's frame on screen (before its tilt); empty when no vase is drawn.
    QRectF vaseRect() const;
    QRectF catGrassRect() const;
    // The stage point under a panel point.
    Point stagePoint(QPointF point) const;

    MacLilyCapsuleButton& mainButton() const { return *mainButton_; }
    MacLilyCapsuleButton& placeButton() const { return *placeButton_; }
    FishPriceView& balancePill() const { return *balancePill_; }
    FishPriceView& pricePill() const { return *pricePill_; }
    // The texts drawn in the column now, top to bottom (title row pieces first).
    QStringList columnTexts() const;
    bool hasVasePicture() const { return !vase_.isNull(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct Track {
        LilyAnimation animation;
        double from = 0;
        double to = 0;
        double start = 0;
        PaperSpringValue spring;
        double value(double now) const;
        bool moving(double now) const;
    };
    static constexpr std::size_t kTrackCount = 16;

    struct ColumnLayout {
        double width = 0;
        double titleHeight = 0;
        double lineHeight = 0;
        double hintHeight = 0;
        double reminderHeight = 0;
        double buttonHeight = 0;
        double height = 0;
    };
    ColumnLayout columnLayout(double width) const;
    double columnWidth(double width) const;
    int cardHeightFor(int width) const;

    void stateChanged(const LilyPanelState& state);
    void tick();
    void relayout();
    QPixmap picture(const char* name) const;
    void paintStage(QPainter& painter, const LilyPanelState& s) const;
    void paintColumn(QPainter& painter, const LilyPanelState& s) const;

    RunLoop& loop_;
    MacLilyEasterEggPanelInputs inputs_;
    PaperEnvironment environment_;
    QPixmap texture_;
    QPixmap vase_;
    QPixmap catGrass_;
    std::unique_ptr<LilyPanel> story_;
    std::array<Track, kTrackCount> tracks_;
    MacLilyCapsuleButton* mainButton_;
    MacLilyCapsuleButton* placeButton_;
    FishPriceView* balancePill_;
    FishPriceView* pricePill_;
    Subscription subscription_;
    Subscription reduceMotionSubscription_;
    TimerHandle frames_;
    bool pointerOnStage_ = false;
};

}  // namespace nappaw
