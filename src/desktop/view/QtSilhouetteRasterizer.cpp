/*
 * Turns pictures and simple shapes into grids of alpha bytes, one per cell, row by row from the
 * top. Pictures arrive by bundle name or by file path, and both routes meet in readImageFile() and
 * alphaGrid(); shapes are painted in canvas coordinates scaled down to the grid. All three
 * rasterize methods finish in alphaBytes(). A missing file, an unreadable picture or a grid out of
 * range comes back as no value, not as an empty grid.
 */
#include "desktop/view/QtSilhouetteRasterizer.hpp"

#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

#include "characters/view/PelkoSkin.hpp"
#include "platform/ResourceFolder.hpp"

namespace nappaw {

namespace {

// Bundle pictures are a few hundred pixels on a side; anything larger is not ours.
constexpr int kMaxImageSidePx = 4096;
// Grids are small; a request beyond this is a caller's mistake, not a picture to draw.
constexpr int kMaxGridSide = 1024;

// The size comes from the file's header, so an oversized picture is refused before its pixels are
// decoded into memory. A format that cannot tell its size up front is refused too.
std::optional<QImage> readImageFile(const std::string& path) {
    QImageReader reader(QString::fromStdString(path));
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxImageSidePx || size.height() > kMaxImageSidePx) return std::nullopt;
    QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    return image;
}

std::optional<QImage> readImage(const ResourceFolder& resources, std::string_view name, const std::string& subfolder) {
    if (name.empty()) return std::nullopt;
    const auto path = resources.find(name, "png", subfolder);
    if (!path) return std::nullopt;
    return readImageFile(path->string());
}

// Reads each row as QRgb, so the image must have 32-bit ARGB pixels; both callers pass
// Format_ARGB32_Premultiplied. Premultiplying changes the colours but not the alpha. A 3 × 2 image
// gives 6 bytes, with cell (x, y) at y * 3 + x.
std::vector<std::uint8_t> alphaBytes(const QImage& image) {
    std::vector<std::uint8_t> out;
    out.reserve(static_cast<std::size_t>(image.width()) * image.height());
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) out.push_back(static_cast<std::uint8_t>(qAlpha(line[x])));
    }
    return out;
}

// Checked before a grid is allocated: the largest one allowed, 1024 × 1024, takes 4 MiB at four
// bytes a cell.
bool validGrid(int columns, int rows) {
    return columns > 0 && rows > 0 && columns <= kMaxGridSide && rows <= kMaxGridSide;
}

// The picture stretched over columns × rows: each cell's alpha byte.
std::optional<std::vector<std::uint8_t>> alphaGrid(const QImage& image, int columns, int rows) {
    QImage grid(columns, rows, QImage::Format_ARGB32_Premultiplied);
    if (grid.isNull()) return std::nullopt;
    // A new QImage holds uninitialised pixels; without this, cells the picture leaves transparent
    // would keep stray alpha.
    grid.fill(Qt::transparent);
    QPainter painter(&grid);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The aspect ratio is not kept: a 200 × 100 picture on a 10 × 10 grid gives cells that each
    // stand for 20 × 10 pixels.
    painter.drawImage(QRectF(0, 0, columns, rows), image);
    painter.end();
    return alphaBytes(grid);
}

}  // namespace

// Only a reference to the resources is kept, so the folder must outlive this object.
QtSilhouetteRasterizer::QtSilhouetteRasterizer(const ResourceFolder& resources, std::string subfolder)
    : resources_(resources), subfolder_(std::move(subfolder)) {}

// Asks the reader for the size alone; no pixels are decoded.
std::optional<Size> QtSilhouetteRasterizer::imageSize(std::string_view name) const {
    if (name.empty()) return std::nullopt;
    const auto path = resources_.find(name, "png", subfolder_);
    if (!path) return std::nullopt;
    const QSize size = QImageReader(QString::fromStdString(path->string())).size();
    if (!size.isValid()) return std::nullopt;
    return Size{static_cast<double>(size.width()), static_cast<double>(size.height())};
}

std::optional<std::vector<std::uint8_t>> QtSilhouetteRasterizer::rasterizeImage(std::string_view name, int columns,
                                                                                int rows) const {
    // The grid is checked first, so a bad request costs no file lookup or decoding.
    if (!validGrid(columns, rows)) return std::nullopt;
    const auto image = readImage(resources_, name, subfolder_);
    if (!image) return std::nullopt;
    return alphaGrid(*image, columns, rows);
}

// Applies the same side limit as readImageFile(), so a picture too large to rasterize has no size
// here either.
std::optional<Size> QtSilhouetteRasterizer::imageFileSize(const std::string& path) const {
    if (path.empty()) return std::nullopt;
    const QSize size = QImageReader(QString::fromStdString(path)).size();
    if (!size.isValid() || size.width() > kMaxImageSidePx || size.height() > kMaxImageSidePx) return std::nullopt;
    return Size{static_cast<double>(size.width()), static_cast<double>(size.height())};
}

std::optional<std::vector<std::uint8_t>> QtSilhouetteRasterizer::rasterizeImageFile(const std::string& path,
                                                                                    int columns, int rows) const {
    if (!validGrid(columns, rows) || path.empty()) return std::nullopt;
    const auto image = readImageFile(path);
    if (!image) return std::nullopt;
    return alphaGrid(*image, columns, rows);
}

std::optional<std::vector<std::uint8_t>> QtSilhouetteRasterizer::rasterizeShapes(
    const std::vector<SilhouetteShape>& shapes, Size canvas, int columns, int rows) const {
    // Written as !(x > 0) so that NaN fails as well as zero and negatives; both sides are divisors
    // below.
    if (!validGrid(columns, rows) || !(canvas.width > 0) || !(canvas.height > 0)) return std::nullopt;
    QImage grid(columns, rows, QImage::Format_ARGB32_Premultiplied);
    if (grid.isNull()) return std::nullopt;
    grid.fill(Qt::transparent);
    QPainter painter(&grid);
    painter.setRenderHint(QPainter::Antialiasing);
    // A 200 × 100 canvas on a 20 × 10 grid scales by 0.1, so a shape starting at x = 50 begins at
    // column 5.
    painter.scale(columns / canvas.width, rows / canvas.height);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    // Opaque shapes painted over one another add up to their union. A cell half covered by an edge
    // gets an alpha of about 128.
    for (const SilhouetteShape& shape : shapes) {
        const QRectF r(shape.rect.minX(), shape.rect.minY(), shape.rect.width(), shape.rect.height());
        switch (shape.kind) {
            case SilhouetteShape::Kind::roundedRect: {
                QPainterPath path;
                path.setFillRule(Qt::WindingFill);
                path.addRoundedRect(r, shape.cornerRadius, shape.cornerRadius);
                painter.drawPath(path);
                break;
            }
            case SilhouetteShape::Kind::ellipse: painter.drawEllipse(r); break;
            case SilhouetteShape::Kind::blobBody: painter.drawPath(PelkoBodyShape{}.path(r)); break;
        }
    }
    painter.end();
    return alphaBytes(grid);
}

}  // namespace nappaw
