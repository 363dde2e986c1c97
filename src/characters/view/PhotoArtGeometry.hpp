#pragma once
// The numbers behind the photo-art skins (the cat "11", Zodu, the emoji face) and the pose
// squash they share with the blob: pure functions of one CharacterInput, no drawing.
#include <string>

#include "characters/CharacterInput.hpp"

namespace nappaw {

// The squash a skin draws for an input (positive squashes, negative stretches).
double poseSquash(const CharacterInput& input);

enum class PhotoArtKind { eleven, zodu, emoji };

namespace photoart {

struct ArtChoice {
    std::string image;
    double heightFactor = 0;  // cat "11" and Zodu: box height in pet sizes
    double boxScale = 0;      // emoji: k, the image square is 0.8 × size × k
    double bakedSquash = 0;   // emoji: squash already drawn into the picture

    friend bool operator==(const ArtChoice&, const ArtChoice&) = default;
};

ArtChoice artChoice(const CharacterInput& input, PhotoArtKind kind);
// The emoji's squash still to apply to its chosen picture.
double residualSquash(const CharacterInput& input);
// The squash the view applies by scaling (d).
double deformation(const CharacterInput& input, PhotoArtKind kind);
// Extra tilt of the pose, degrees, clockwise positive.
double tiltDegrees(const CharacterInput& input, PhotoArtKind kind);
// Vertical breathing factor around 1.
double breathingScale(const CharacterInput& input, PhotoArtKind kind);

// Everything the view needs, in points, relative to the foot point.
struct Layout {
    ArtChoice art;
    double scaleX = 1;
    double scaleY = 1;
    double rotationDegrees = 0;
    double offsetX = 0;
    double offsetY = 0;
    double shadowWidth = 0;
    double shadowHeight = 0;
    double shadowOpacity = 0;
    double opacity = 1;
    double saturation = 1;
};
Layout layout(const CharacterInput& input, PhotoArtKind kind, double sizePt);

}  // namespace photoart
}  // namespace nappaw
