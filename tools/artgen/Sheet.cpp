// The contact sheet: every hub pose, then a strip of key frames of each tier-A clip, so a
// person can judge the art at a glance.
#include <QFont>
#include <QPainter>

#include <cmath>
#include <cstdio>

#include "Bundle.hpp"
#include "HubPoses.hpp"
#include "Render.hpp"
#include "Typing.hpp"

namespace artgen {
namespace {

constexpr int kCellW = 190, kCellH = 190, kLabelH = 22, kStripLabelW = 170;
constexpr double kScale = 0.55;
const QColor kPaper{244, 238, 228};
const QColor kFloor{200, 188, 172};
const QColor kInk{70, 52, 40};

struct Cell {
    Pose pose;
    RenderExtras extras;
    QRectF extraBounds;
    std::string caption;
    QImage image;
};

// Draws one pose centred in its cell, floor line under the feet.
void renderCell(Cell& cell) {
    QRectF b = CatRig::bounds(cell.pose);
    if (!cell.extraBounds.isNull()) b |= cell.extraBounds;
    const double s = std::min({kScale, (kCellW - 12) / b.width(), (kCellH - kLabelH - 12) / b.height()});
    cell.image = QImage(kCellW, kCellH, QImage::Format_ARGB32_Premultiplied);
    cell.image.fill(kPaper);
    QImage scratch(kCellW, kCellH, QImage::Format_ARGB32_Premultiplied);
    QTransform t;
    t.translate(kCellW / 2.0 - b.center().x() * s, (kCellH - kLabelH) / 2.0 + 6 - b.center().y() * s);
    t.scale(s, s);
    {
        QPainter p(&cell.image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setTransform(t);
        p.setPen(QPen(kFloor, 1.5 / s));
        const double floorY = cell.pose.root.y;
        p.drawLine(QPointF(b.left() - 20, floorY), QPointF(b.right() + 20, floorY));
    }
    CatRig::render(cell.image, scratch, t, cell.pose, {}, cell.extras);
}

}  // namespace

int writeSheet(const std::filesystem::path& png, int jobs) {
    Scale scale;
    const double sitHeightPx = measureSitHeight();
    scale.sitHeight = sitHeightPx / kPixelScale;
    scale.pixel = kPixelScale;
    const std::vector<ClipSpec> clips = mainClips(scale);
    const TypingBundle typing = typingBundle(scale);

    struct Row {
        std::string title;
        std::vector<Cell> cells;
    };
    std::vector<Row> rows;
    Row hubs{"hub poses", {}};
    const std::pair<const char*, Pose> hubPoses[] = {
        {"H-sit", hub::sit()},     {"H-standR", hub::standR()},   {"H-standL", hub::standL()},
        {"H-loaf", hub::loaf()},   {"H-curl", hub::curl()},       {"H-crouch", hub::crouch()},
        {"H-fallAir", hub::fallAir()}, {"H-hang", hub::hang()},
    };
    for (const auto& [name, pose] : hubPoses) hubs.cells.push_back({pose, {}, {}, name, {}});
    rows.push_back(std::move(hubs));
    auto addStrip = [&](const ClipSpec& c) {
        Row r{c.id + "  (" + std::to_string(c.frames) + ")", {}};
        for (int f : c.sheetFrames) {
            Cell cell{c.pose(f), c.extras ? c.extras(f) : RenderExtras{}, c.extraBounds ? c.extraBounds(f) : QRectF{},
                      std::to_string(f), {}};
            r.cells.push_back(std::move(cell));
        }
        rows.push_back(std::move(r));
    };
    for (const auto& c : clips)
        if (c.tierA) addStrip(c);
    for (const auto& c : typing.clips) addStrip(c);

    std::vector<std::function<void()>> tasks;
    for (auto& r : rows)
        for (auto& c : r.cells) tasks.push_back([&c] { renderCell(c); });
    runParallel(tasks, jobs);

    // Hub row across the top, then the strips in two columns.
    size_t maxCells = 0;
    for (size_t i = 1; i < rows.size(); ++i) maxCells = std::max(maxCells, rows[i].cells.size());
    const int colW = kStripLabelW + int(maxCells) * kCellW + 20;
    const int stripRows = int(rows.size() - 1 + 1) / 2;
    const int width = std::max(2 * colW, int(rows[0].cells.size()) * kCellW + 40);
    const int height = 60 + kCellH + 30 + stripRows * (kCellH + 8) + 20;
    QImage sheet(width, height, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(kPaper.darker(104));
    QPainter p(&sheet);
    p.setRenderHint(QPainter::Antialiasing);
    QFont title("DejaVu Sans", 20, QFont::Bold);
    QFont label("DejaVu Sans", 11);
    QFont bold("DejaVu Sans", 11, QFont::Bold);
    p.setPen(kInk);
    p.setFont(title);
    p.drawText(QPointF(20, 38), QString("The cat \"77\": hub poses and key frames of every tier-A clip (sit height %1 px)")
                                    .arg(sitHeightPx));
    auto drawCell = [&](const Cell& c, int x, int y) {
        p.drawImage(x, y, c.image);
        p.setPen(kInk);
        p.setFont(label);
        p.drawText(QRectF(x, y + kCellH - kLabelH, kCellW, kLabelH), Qt::AlignCenter, QString::fromStdString(c.caption));
    };
    int y = 56;
    for (size_t i = 0; i < rows[0].cells.size(); ++i) drawCell(rows[0].cells[i], 20 + int(i) * kCellW, y);
    y += kCellH + 24;
    for (size_t i = 1; i < rows.size(); ++i) {
        const int col = int(i - 1) % 2;
        const int row = int(i - 1) / 2;
        const int x0 = col * colW + 10;
        const int y0 = y + row * (kCellH + 8);
        p.setPen(kInk);
        p.setFont(bold);
        p.drawText(QRectF(x0, y0, kStripLabelW - 8, kCellH), Qt::AlignVCenter | Qt::AlignRight | Qt::TextWordWrap,
                   QString::fromStdString(rows[i].title));
        for (size_t k = 0; k < rows[i].cells.size(); ++k) drawCell(rows[i].cells[k], x0 + kStripLabelW + int(k) * kCellW, y0);
    }
    p.end();
    if (!sheet.save(QString::fromStdString(png.string()))) {
        std::fprintf(stderr, "artgen: cannot write %s\n", png.c_str());
        return 1;
    }
    std::fprintf(stderr, "artgen: sheet %s (%dx%d)\n", png.c_str(), width, height);
    return 0;
}

}  // namespace artgen
