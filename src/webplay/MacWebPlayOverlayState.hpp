#pragma once
// What the web play draws over the page in front: a pushed word that falls and comes back,
// a swatted word that shakes, and a soft shadow under the pet on the image or gap it naps
// on. The page itself is never changed: a patch of the page's colour hides the real word
// and the captured picture of the word moves instead. The world owns one state; the
// overlay view in the pet's panel draws it. Main actor only.
#include <cstdint>
#include <optional>

#include "base/Geometry.hpp"
#include "base/Published.hpp"
#include "platform/LayerImage.hpp"

namespace nappaw {

// A colour with straight (not premultiplied) 8-bit channels.
struct WebRgbaColor {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 255;
    friend constexpr bool operator==(const WebRgbaColor&, const WebRgbaColor&) = default;
};

// Two pictures are the same when they share their pixels (copies of a LayerImage do).
inline bool sameWebPicture(const std::optional<LayerImage>& a, const std::optional<LayerImage>& b) {
    if (a.has_value() != b.has_value()) return false;
    if (!a) return true;
    return a->width() == b->width() && a->height() == b->height() && a->bytes().data() == b->bytes().data();
}

// One frame of a falling word.
struct MacWebWordDropEffect {
    std::optional<LayerImage> image{};       // the captured word; none: only its shadow falls
    Rect playgroundRect{};                   // where the word stands on the page
    std::optional<WebRgbaColor> coverColor{};  // the page's colour behind the word
    double offsetX = 0;
    double offsetY = 0;
    double angleDegrees = 0;
    double opacity = 1;       // of the word (or of its shadow without a picture)
    double coverOpacity = 0;  // of the patch that hides the real word

    friend bool operator==(const MacWebWordDropEffect& a, const MacWebWordDropEffect& b) {
        return sameWebPicture(a.image, b.image) && a.playgroundRect == b.playgroundRect &&
               a.coverColor == b.coverColor && a.offsetX == b.offsetX && a.offsetY == b.offsetY &&
               a.angleDegrees == b.angleDegrees && a.opacity == b.opacity && a.coverOpacity == b.coverOpacity;
    }
};

// One frame of a swatted word.
struct MacWebWordSwatEffect {
    std::optional<LayerImage> image{};
    Rect playgroundRect{};
    std::optional<WebRgbaColor> coverColor{};
    double offsetX = 0;
    double offsetY = 0;
    double angleDegrees = 0;

    friend bool operator==(const MacWebWordSwatEffect& a, const MacWebWordSwatEffect& b) {
        return sameWebPicture(a.image, b.image) && a.playgroundRect == b.playgroundRect &&
               a.coverColor == b.coverColor && a.offsetX == b.offsetX && a.offsetY == b.offsetY &&
               a.angleDegrees == b.angleDegrees;
    }
};

// A soft contact shadow on the surface under the pet.
struct MacWebSurfaceShadowEffect {
    double centerX = 0;
    double surfaceY = 0;
    double width = 0;
    double intensity = 0.85;
    friend constexpr bool operator==(const MacWebSurfaceShadowEffect&, const MacWebSurfaceShadowEffect&) = default;
};

class MacWebPlayOverlayState {
public:
    MacWebPlayOverlayState() = default;
    MacWebPlayOverlayState(const MacWebPlayOverlayState&) = delete;
    MacWebPlayOverlayState& operator=(const MacWebPlayOverlayState&) = delete;

    // Written directly by their producers; every change is published.
    Published<std::optional<MacWebWordDropEffect>> wordDrop;
    Published<std::optional<MacWebWordSwatEffect>> wordSwat;
    Published<std::optional<MacWebSurfaceShadowEffect>> surfaceShadow;

    bool hasAnyEffect() const { return wordDrop.value() || wordSwat.value() || surfaceShadow.value(); }
    // The motion loop needs frames while a word moves.
    bool hasWordEffect() const { return wordDrop.value() || wordSwat.value(); }
    // Clears all three; true when anything was up.
    bool clearAll();
};

}  // namespace nappaw
