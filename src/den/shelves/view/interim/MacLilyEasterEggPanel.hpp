#pragma once
// The white-lily panel under the accessories shelf: a paper frame of the stage's size with
// the vase at its place. It keeps what the den hands it (stage, pet, fish, cat-grass state
// and the three callbacks) for the festivals' real panel, which replaces this stand-in.
#include <QPixmap>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

#include "base/Geometry.hpp"
#include "den/shelves/LilyEasterEggStage.hpp"
#include "paper/view/PaperEnvironment.hpp"

namespace nappaw {

struct MacLilyEasterEggPanelInputs {
    LilyEasterEggStage stage = LilyEasterEggStage::initial;
    std::function<void(LilyEasterEggStage)> setStage;  // the den's binding
    std::string petName;
    std::int64_t realFishBalance = 0;
    bool catGrassPlaced = false;
    bool canAddAccessory = true;
    std::function<void()> onClaimCatGrass;
    std::function<void()> onPlaceCatGrass;
    std::function<void(const std::string&)> onPreviewLine;
    Size stageSize{176, 112};
    Point vaseDefaultCenter{88, 66};
    LilyEasterEggStage initialVisualStage = LilyEasterEggStage::initial;
    double initialVaseOpacity = 1;
    std::optional<std::int64_t> initialDodgeCount;
};

class MacLilyEasterEggPanel final : public QWidget {
public:
    MacLilyEasterEggPanel(MacLilyEasterEggPanelInputs inputs, PaperEnvironment environment, QWidget* parent = nullptr);

    const MacLilyEasterEggPanelInputs& inputs() const { return inputs_; }
    void setInputs(MacLilyEasterEggPanelInputs inputs);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MacLilyEasterEggPanelInputs inputs_;
    PaperEnvironment environment_;
    QPixmap texture_;
};

}  // namespace nappaw
