#pragma once
// Shared rendering helpers: movie geometry from rig bounds, frame rendering, the alpha
// box of a rendered pose and hit masks.
#include <QImage>
#include <QRectF>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "CatRig.hpp"
#include "Clips.hpp"

namespace artgen {

// Movie pixels per rig unit: the rig is drawn at this scale into every picture, so a
// sitting cat is about 220 pixels tall.
inline constexpr double kPixelScale = 0.85;
// A sitting cat is shown this many pet sizes tall.
inline constexpr double kSitDisplayRatio = 0.98;

inline constexpr int kMaskGrid = 40;
inline constexpr int kMaskStride = 6;
inline constexpr int kHitAlpha = 17;  // hit tests count alpha above 17/255 as the pet

// A movie frame: its size and where the foot anchor (rig origin) lies in it.
struct Geometry {
    int width = 0;
    int height = 0;
    int ax = 0;
    int ay = 0;
};

// Movie geometry for a rig rectangle (scaled to pixels, anchor on whole pixels).
Geometry geometryFor(const QRectF& rigBounds);
// Rig coordinates to the pixels of a picture of geometry g.
QTransform toPixels(const Geometry& g);
QRectF clipBounds(const ClipSpec& clip);

// Renders frame f of a clip into `image` (sized to `g`), `scratch` being a same-size layer.
void renderFrame(const ClipSpec& clip, int f, const Geometry& g, QImage& image, QImage& scratch,
                 const PartMask& parts = {});

// Height of the sitting cat in movie pixels, top of the ears to the bottom of the paws.
double measureSitHeight();

// Smallest rectangle holding every pixel with alpha above `threshold`.
QRect alphaBox(const QImage& image, int threshold = 0);

// Hit masks: one G × G bit grid per `stride` frames, cells set where any frame of the
// group shows the pet.
class MaskBuilder {
public:
    MaskBuilder(int width, int height);
    void add(const QImage& frame);
    void endGroup();
    int count() const { return count_; }
    std::string base64() const;

private:
    int width_, height_;
    std::vector<std::uint8_t> cells_;
    std::vector<std::uint8_t> bytes_;
    std::vector<int> colOf_;
    std::vector<int> rowOf_;
    int count_ = 0;
    bool dirty_ = false;
};

std::string base64(const std::uint8_t* data, size_t size);

// Runs the tasks on `jobs` threads of Qt's global pool: painting from a pool thread keeps
// Qt from splitting each fill across threads of its own, which only costs time here.
void runParallel(std::vector<std::function<void()>>& tasks, int jobs);

}  // namespace artgen
