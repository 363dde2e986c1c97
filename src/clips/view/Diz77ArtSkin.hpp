#pragma once
// The built-in cat "77" drawn from still pictures: one picture per pose, placed, scaled,
// tilted and shifted by the jelly numbers of the input, with an optional blink overlay and
// a soft contact shadow. Used whenever no movie clip shows.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "characters/CharacterSkin.hpp"
#include "clips/view/PaintedCharacterView.hpp"

namespace nappaw {

class ArtImageLibrary;

struct Diz77ArtPlacement {
    std::string name;    // picture asset
    double height = 0;   // picture height, in pet sizes
    double offsetX = 0;  // in pet sizes
    double offsetY = 0;

    friend bool operator==(const Diz77ArtPlacement&, const Diz77ArtPlacement&) = default;
};

class Diz77ArtCharacter final : public PaintedCharacterView {
public:
    Diz77ArtCharacter(std::shared_ptr<const ArtImageLibrary> images, CharacterInput input, double sizePt);

    void paint(QPainter& painter, const PetViewEnvironment& environment) const override;
    QRectF layoutBox() const override;

    const CharacterInput& input() const { return input_; }
    double size() const { return size_; }

    // Which picture, how tall and where, for this input and the host's settings.
    static Diz77ArtPlacement placement(const CharacterInput& input, const PetViewEnvironment& environment);
    // The blink picture for a placement's picture; none for poses without blink art.
    static std::optional<std::string> blinkOverlayName(std::string_view imageName,
                                                       const std::optional<std::string>& eyeOverlay);
    // Vertical breathing factor B around 1.
    static double breathingFactor(const CharacterInput& input);
    // Whether that factor follows the animation clock, and whether anything else of the
    // picture does (a shake, a hop): a picture that only breathes is still between breath steps.
    static bool breathesWithTheClock(const CharacterInput& input);
    static bool movesWithTheClockBeyondBreath(const CharacterInput& input);
    // Extra tilt of the pose, degrees, clockwise positive.
    static double stateTiltDegrees(const CharacterInput& input);
    // Downward hop of the stretched cat, points.
    static double hopPt(const CharacterInput& input, double sizePt);
    // The rectangle the drawing is clipped to, relative to the foot point.
    static QRectF frameClip(bool extendsUp, double sizePt);

private:
    std::shared_ptr<const ArtImageLibrary> images_;
    CharacterInput input_;
    double size_;
};

class Diz77ArtSkin final : public CharacterSkin {
public:
    explicit Diz77ArtSkin(std::shared_ptr<const ArtImageLibrary> images);

    const std::string& id() const override;
    const std::string& displayName() const override;
    const CharacterStateSet& supportedStates() const override;
    std::unique_ptr<CharacterSkinView> makeView(const CharacterInput& input, double sizePt) const override;

private:
    std::shared_ptr<const ArtImageLibrary> images_;
};

// Whether the plain picture of a pose (idle read as the sit art) has blink overlays.
bool hasBlinkArt(CharacterState state);

}  // namespace nappaw
