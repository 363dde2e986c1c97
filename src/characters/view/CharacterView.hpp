#pragma once
// The pet drawn in a skin: the saved skin (or an explicit one), the input's pose resolved
// for that skin, centred in the widget and never mirrored by a right-to-left layout.
#include <QWidget>

#include <optional>
#include <string>

#include "base/Published.hpp"
#include "characters/CharacterInput.hpp"
#include "clips/view/PaintedCharacterView.hpp"

namespace nappaw {

class NotificationCenter;
class SkinCatalog;

class CharacterView : public QWidget {
public:
    // Repaints when a skin is picked or the installed custom packs change.
    CharacterView(const SkinCatalog& catalog, NotificationCenter& notifications, QWidget* parent = nullptr);

    void setInput(const CharacterInput& input);
    void setSizePt(double sizePt);
    // An id that overrides the saved skin, used unchanged; none for the desktop pet.
    void setSkinID(std::optional<std::string> skinID);
    void setEnvironment(const PetViewEnvironment& environment);
    void setFacing(PetFacing facing);

    const CharacterInput& input() const { return input_; }
    double sizePt() const { return size_; }

    // The skin id drawn now: the override, else the saved choice resolved.
    std::string skinIDToDraw() const;
    // The input as handed to the skin: its state resolved for the skin's poses.
    CharacterInput resolvedInput() const;

    // Draws one frame of `input` in the skin `skinID` with the skin's box centred in `area`.
    static void paintCharacter(QPainter& painter, const SkinCatalog& catalog, std::string_view skinID,
                               const CharacterInput& input, double sizePt, const QRectF& area,
                               const PetViewEnvironment& environment, PetFacing facing);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const SkinCatalog& catalog_;
    CharacterInput input_;
    double size_ = 100;
    std::optional<std::string> skinID_;
    PetViewEnvironment environment_;
    PetFacing facing_ = PetFacing::right;
    Subscription pickSub_;
    Subscription packsSub_;
};

}  // namespace nappaw
