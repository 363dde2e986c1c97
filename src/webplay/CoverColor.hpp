#pragma once
// The colour of the page behind a captured element: the most frequent colour on the
// border of its picture. The web plays paint it over the real word before the word's
// picture moves away. Pure: safe off the main actor.
#include <optional>

#include "platform/LayerImage.hpp"
#include "webplay/MacWebPlayOverlayState.hpp"

namespace nappaw {

// None for a picture narrower or lower than 2 pixels. Reads at most 152 pixels whatever
// the size: every sx-th pixel of the top and bottom rows (sx = 1 below 24 pixels wide,
// else width / 24) and every sy-th of the left and right columns between them (sy = 1
// below 17 high, else height / 16). Equal counts keep the colour met first. Alpha is
// ignored (the colour channels are read as stored, premultiplied); the result is opaque.
std::optional<WebRgbaColor> coverColor(const LayerImage& picture);

}  // namespace nappaw
