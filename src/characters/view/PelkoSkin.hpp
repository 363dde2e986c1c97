#pragma once
// The blob: a soft cream body drawn from vector shapes, with a highlight, a small face and
// a contact shadow. Its outline is also the pet's hit silhouette in this skin.
#include <QPainterPath>
#include <QRectF>

#include "characters/CharacterSkin.hpp"
#include "characters/JellyFrame.hpp"
#include "clips/view/PaintedCharacterView.hpp"

namespace nappaw {

struct PelkoBodyShape {
    double compression = 0;
    double lean = 0;
    double bulge = 0;

    // The outline fitted to `rect`: tapered, bulged sideways and sheared by the lean.
    QPainterPath path(const QRectF& rect) const;
};

class PelkoCharacter final : public PaintedCharacterView {
public:
    enum class Mood { idle, squished, falling, happy, sleepy, waking };

    PelkoCharacter(Mood mood, double squash, const JellyFrame& jelly, double sizePt, bool breathing, double clockT);
    // Mood, squash and breathing from one input.
    static PelkoCharacter fromInput(const CharacterInput& input, double sizePt);
    static Mood moodFor(const CharacterInput& input);

    void paint(QPainter& painter, const PetViewEnvironment& environment) const override;
    QRectF layoutBox() const override;

    Mood mood() const { return mood_; }
    double squash() const { return squash_; }
    bool breathing() const { return breathing_; }
    // Body compression k of the body, shadow, highlight and face.
    double compression() const;
    // How far the body's centre drops, points.
    double centreDrop() const;
    // Width of the contact shadow, points.
    double shadowWidth() const;
    // The animated breathing swing, 0 … 1: eased in and out over 1.4 s and back.
    double breatheAmount() const;

private:
    void paintFace(QPainter& painter, double k) const;

    Mood mood_;
    double squash_;
    JellyFrame jelly_;
    double size_;
    bool breathing_;
    double t_;
};

class PelkoSkin final : public CharacterSkin {
public:
    const std::string& id() const override;
    const std::string& displayName() const override;
    const CharacterStateSet& supportedStates() const override;
    std::unique_ptr<CharacterSkinView> makeView(const CharacterInput& input, double sizePt) const override;
};

}  // namespace nappaw
