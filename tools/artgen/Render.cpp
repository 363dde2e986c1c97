/*
 * Turns cat poses into pixels and hit masks. A rig rectangle becomes a frame size and anchor,
 * toPixels maps rig coordinates onto that frame, and the rig draws through the transform, so image
 * and scratch must have the size the Geometry gives. A MaskBuilder takes finished frames, closes a
 * group at endGroup and hands over the packed grids as base64 text. Tasks given to runParallel are
 * shared out over pool threads.
 */
#include "Render.hpp"

#include <QPainter>
#include <QThreadPool>

#include "HubPoses.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace artgen {

// Leaves two spare pixels around the scaled rectangle. An odd size grows at the right or bottom,
// so the anchor stays put: rig left -50 and width 101 give edges -45 and 46, so 91 becomes 92 and
// ax is 45.
Geometry geometryFor(const QRectF& rig) {
    const QRectF r(rig.left() * kPixelScale, rig.top() * kPixelScale, rig.width() * kPixelScale,
                   rig.height() * kPixelScale);
    const int left = int(std::floor(r.left())) - 2;
    const int top = int(std::floor(r.top())) - 2;
    const int right = int(std::ceil(r.right())) + 2;
    // Keeps at least six pixels below the anchor, even for a pose lifted off the floor.
    const int bottom = std::max(int(std::ceil(r.bottom())) + 2, 6);
    Geometry g;
    g.width = right - left + ((right - left) % 2);
    g.height = bottom - top + ((bottom - top) % 2);
    g.ax = -left;
    g.ay = -top;
    return g;
}

QTransform toPixels(const Geometry& g) {
    QTransform t;
    // Qt applies the later call first: a point is scaled, then moved by whole pixels to the
    // anchor.
    t.translate(g.ax, g.ay);
    t.scale(kPixelScale, kPixelScale);
    return t;
}

QRectF clipBounds(const ClipSpec& c) {
    if (c.fixedBounds) return *c.fixedBounds;
    // Starts null, which a union ignores, so the rig origin is not pulled into the result.
    QRectF r;
    auto add = [&](int f) {
        r |= CatRig::bounds(c.pose(f));
        if (c.extraBounds) r |= c.extraBounds(f);
    };
    if (c.boundsFrames.empty()) {
        for (int f = 0; f < c.frames; ++f) add(f);
    } else {
        for (int f : c.boundsFrames) add(f);
    }
    return r;
}

void renderFrame(const ClipSpec& c, int f, const Geometry& g, QImage& image, QImage& scratch, const PartMask& parts) {
    image.fill(Qt::transparent);
    const RenderExtras extras = c.extras ? c.extras(f) : RenderExtras{};
    CatRig::render(image, scratch, toPixels(g), c.pose(f), parts, extras);
}

QRect alphaBox(const QImage& image, int threshold) {
    int minX = image.width(), minY = image.height(), maxX = -1, maxY = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(row[x]) > threshold) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
        }
    }
    if (maxX < 0) return {};
    // Both corners are inclusive: columns 3 to 7 give a width of 5.
    return QRect(QPoint(minX, minY), QPoint(maxX, maxY));
}

double measureSitHeight() {
    const Geometry g = geometryFor(CatRig::bounds(hub::sit()));
    QImage img(g.width, g.height, QImage::Format_ARGB32_Premultiplied);
    QImage scratch(g.width, g.height, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    CatRig::render(img, scratch, toPixels(g), hub::sit());
    return alphaBox(img).height();
}

MaskBuilder::MaskBuilder(int width, int height)
    : width_(width), height_(height), cells_(size_t(kMaskGrid) * kMaskGrid, 0) {
    colOf_.resize(size_t(width));
    rowOf_.resize(size_t(height));
    // The hit test finds a point's cell as floor(G × offset / size).
    for (int x = 0; x < width; ++x) colOf_[size_t(x)] = std::min(kMaskGrid - 1, x * kMaskGrid / width);
    for (int y = 0; y < height; ++y) rowOf_[size_t(y)] = std::min(kMaskGrid - 1, y * kMaskGrid / height);
}

void MaskBuilder::add(const QImage& frame) {
    for (int y = 0; y < height_; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
        std::uint8_t* cellRow = cells_.data() + size_t(rowOf_[size_t(y)]) * kMaskGrid;
        for (int x = 0; x < width_; ++x)
            if (qAlpha(row[x]) > kHitAlpha) cellRow[colOf_[size_t(x)]] = 1;
    }
    // Set even for a blank frame, so a group of blank frames still yields a mask and the group
    // numbering holds.
    dirty_ = true;
}

// Does nothing when no frame came since the last call, so a closing call after a full group adds
// no extra mask.
void MaskBuilder::endGroup() {
    if (!dirty_) return;
    const size_t bytesPerMask = (size_t(kMaskGrid) * kMaskGrid + 7) / 8;
    const size_t base = bytes_.size();
    // Packs the cells row by row, highest bit first: cell 10 sets 0x20 in the group's second byte.
    bytes_.resize(base + bytesPerMask, 0);
    for (size_t i = 0; i < cells_.size(); ++i)
        if (cells_[i]) bytes_[base + i / 8] |= std::uint8_t(0x80 >> (i % 8));
    std::fill(cells_.begin(), cells_.end(), 0);
    ++count_;
    dirty_ = false;
}

// Holds closed groups only; call endGroup before this or the last frames are left out.
std::string MaskBuilder::base64() const { return artgen::base64(bytes_.data(), bytes_.size()); }

std::string base64(const std::uint8_t* data, size_t size) {
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((size + 2) / 3 * 4);
    for (size_t i = 0; i < size; i += 3) {
        const std::uint32_t b0 = data[i];
        const std::uint32_t b1 = i + 1 < size ? data[i + 1] : 0;
        const std::uint32_t b2 = i + 2 < size ? data[i + 2] : 0;
        // Three bytes make four characters, with absent bytes as zero and their places padded: the
        // single byte 0xFF gives "/w==".
        const std::uint32_t v = (b0 << 16) | (b1 << 8) | b2;
        out.push_back(alphabet[(v >> 18) & 63]);
        out.push_back(alphabet[(v >> 12) & 63]);
        out.push_back(i + 1 < size ? alphabet[(v >> 6) & 63] : '=');
        out.push_back(i + 2 < size ? alphabet[v & 63] : '=');
    }
    return out;
}

}  // namespace artgen

namespace artgen {

void runParallel(std::vector<std::function<void()>>& tasks, int jobs) {
    QThreadPool* pool = QThreadPool::globalInstance();
    const int n = std::max(1, std::min<int>(jobs, int(tasks.size())));
    pool->setMaxThreadCount(n);
    // The workers draw task numbers from this one counter, so each task runs once and a slow one
    // holds up only its own thread.
    std::atomic<size_t> next{0};
    for (int i = 0; i < n; ++i)
        pool->start([&] {
            for (size_t t = next++; t < tasks.size(); t = next++) tasks[t]();
        });
    // The workers refer to the counter and the task list, so this must not return before they
    // finish.
    pool->waitForDone();
}

}  // namespace artgen
