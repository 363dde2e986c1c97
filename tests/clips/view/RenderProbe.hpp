#pragma once
// Offscreen rendering of skin views for tests: fixture pictures in a throw-away resource
// folder, a render into a transparent image, and what a person would see of the result.
#include <QColor>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "clips/view/PaintedCharacterView.hpp"

namespace nappaw::testing {

// A temporary folder of small PNG pictures made on the spot.
class FixtureArt {
public:
    FixtureArt()
        : dir_(std::filesystem::temp_directory_path() / ("skin-art-" + std::to_string(std::random_device{}()))) {
        std::filesystem::create_directories(dir_);
    }
    ~FixtureArt() { std::filesystem::remove_all(dir_); }
    FixtureArt(const FixtureArt&) = delete;
    FixtureArt& operator=(const FixtureArt&) = delete;

    const std::filesystem::path& dir() const { return dir_; }

    // An opaque picture with its top-left quarter cut away (so mirroring shows), feet on
    // its bottom edge.
    void addPicture(const std::string& name, int width = 60, int height = 50, QColor colour = QColor(200, 120, 40)) {
        QImage image(width, height, QImage::Format_ARGB32);
        image.fill(colour);
        for (int y = 0; y < height / 2; ++y)
            for (int x = 0; x < width / 2; ++x) image.setPixelColor(x, y, Qt::transparent);
        image.save(QString::fromStdString((dir_ / (name + ".png")).string()));
    }
    void addFile(const std::string& fileName, const QImage& image) {
        image.save(QString::fromStdString((dir_ / fileName).string()));
    }

private:
    std::filesystem::path dir_;
};

inline QImage renderView(const CharacterSkinView& view, QSize canvas, QPointF foot,
                         const PetViewEnvironment& environment = {}, PetFacing facing = PetFacing::right) {
    QImage image(canvas, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintCharacterView(view, painter, foot, environment, facing);
    painter.end();
    return image;
}

struct Probe {
    int opaque = 0;      // pixels whose alpha exceeds the hit threshold
    QRect bounds;        // of those pixels
    double centreX() const { return bounds.isNull() ? 0 : (bounds.left() + bounds.right() + 1) / 2.0; }
    int bottomEdge() const { return bounds.bottom() + 1; }  // y just below the lowest opaque row
};

// A pixel counts as drawn when its alpha exceeds 17 of 255, as the hit test does.
inline Probe probe(const QImage& image, int alphaThreshold = 17) {
    Probe p;
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > alphaThreshold) {
                ++p.opaque;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right >= 0) p.bounds = QRect(QPoint(left, top), QPoint(right, bottom));
    return p;
}

// Share of pixels whose alpha differs by more than `tolerance` between a and b mirrored.
inline double mirrorMismatch(const QImage& a, const QImage& b, int tolerance = 48) {
    const QImage flipped = b.mirrored(true, false);
    int differing = 0, drawn = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const int aa = qAlpha(a.pixel(x, y));
            const int ab = qAlpha(flipped.pixel(x, y));
            if (aa > 17 || ab > 17) ++drawn;
            if (std::abs(aa - ab) > tolerance) ++differing;
        }
    return drawn == 0 ? 1.0 : static_cast<double>(differing) / drawn;
}

// True when the drawing differs from its own mirror image (it has a handedness).
inline bool isAsymmetric(const QImage& image) { return mirrorMismatch(image, image) > 0.02; }

}  // namespace nappaw::testing
