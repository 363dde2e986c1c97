// The contact sheet: every hub pose and the cat tree (bare, and with the cat resting on its
// perches as the desktop places it), the application's icon with its tile pictures and the
// paper texture, the welcome's and the festivals' pictures with key frames of the unboxing
// movie, then a strip of key frames of each tier-A clip, so a
// person can judge the art at a glance. By default each cell fits its pose; at a fixed
// scale every cell is drawn at the same pixels per rig unit over a shared floor line, so
// sizes and jump heights compare across clips.
#include <QFont>
#include <QPainter>

#include <cmath>
#include <cstdio>

#include "AppIcons.hpp"
#include "Bundle.hpp"
#include "CatTree.hpp"
#include "FestivalArt.hpp"
#include "Furniture.hpp"
#include "HubPoses.hpp"
#include "OnboardingArt.hpp"
#include "Render.hpp"
#include "Typing.hpp"
#include "UnboxClip.hpp"
#include "WelcomeHang.hpp"

namespace artgen {
namespace {

constexpr int kCellW = 190, kCellH = 190, kLabelH = 22, kStripLabelW = 170;
constexpr double kScale = 0.55;
// Sheet pixels per rig unit at the fixed scale: the highest jump (its take-off floor,
// the landing floor and the cat on top) then stays under 300 pixels a row.
constexpr double kFixedScale = 0.35;
constexpr int kFixedPad = 8;
const QColor kPaper{244, 238, 228};
const QColor kFloor{200, 188, 172};
const QColor kGuide{226, 216, 202};
const QColor kInk{70, 52, 40};

struct Cell {
    Pose pose;
    RenderExtras extras;
    QRectF extraBounds;
    std::string caption;
    QImage image;
    QRectF bounds;  // rig coordinates, props included
};

struct Row {
    std::string title;
    std::vector<Cell> cells;
    // Fixed scale: the rig rectangle every cell of the row shows (origin on the floor).
    QRectF frame;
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

QSize fixedCellSize(const QRectF& frame) {
    return {int(std::ceil(frame.width() * kFixedScale)) + 2 * kFixedPad,
            int(std::ceil(frame.height() * kFixedScale)) + 2 * kFixedPad + kLabelH};
}

// Draws one pose at the fixed scale: the rig origin (the floor under the first frame's
// feet) at the same place in every cell of the row, guide lines every body height above
// and below it, and the pose's own foot line when a jump has carried it off the floor.
void renderFixedCell(Cell& cell, const QRectF& frame, double body) {
    const QSize size = fixedCellSize(frame);
    cell.image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    cell.image.fill(kPaper);
    QImage scratch(size, QImage::Format_ARGB32_Premultiplied);
    QTransform t;
    t.translate(kFixedPad - frame.left() * kFixedScale, kFixedPad - frame.top() * kFixedScale);
    t.scale(kFixedScale, kFixedScale);
    {
        QPainter p(&cell.image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setTransform(t);
        const double px = 1 / kFixedScale;
        p.setPen(QPen(kGuide, px));
        for (int k = -int(std::ceil(frame.bottom() / body)); k <= int(std::ceil(-frame.top() / body)); ++k)
            if (k != 0) p.drawLine(QPointF(frame.left(), -k * body), QPointF(frame.right(), -k * body));
        if (std::abs(cell.pose.root.y) > 0.5) {
            p.setPen(QPen(kFloor, 1.5 * px, Qt::DashLine));
            p.drawLine(QPointF(frame.left(), cell.pose.root.y), QPointF(frame.right(), cell.pose.root.y));
        }
        p.setPen(QPen(kFloor.darker(115), 2 * px));
        p.drawLine(QPointF(frame.left(), 0), QPointF(frame.right(), 0));
    }
    CatRig::render(cell.image, scratch, t, cell.pose, {}, cell.extras);
}

// Room above the tree's frame for the head of a cat on the top platform, in points.
constexpr double kTreeHeadroomPt = 76;
constexpr double kTreePadPt = 8;

// The cat tree as the desktop frames it, `pxPerPt` sheet pixels a point, with the sitting
// cat resting on `perch` when one is given; the caption strip at the bottom is left empty.
QImage treeCell(const QImage& still, double pxPerPt, double sitHeightPx, const tree::Perch* perch) {
    const QSize size(int(std::ceil((tree::kWidthPt + 2 * kTreePadPt) * pxPerPt)),
                     int(std::ceil((kTreeHeadroomPt + tree::kHeightPt + kTreePadPt) * pxPerPt)) + kLabelH);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(kPaper);
    QTransform frame;
    frame.scale(pxPerPt, pxPerPt);
    frame.translate(kTreePadPt, kTreeHeadroomPt);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setTransform(frame);
        p.setPen(QPen(kFloor, 1.5 / pxPerPt));
        p.drawLine(QPointF(-kTreePadPt, tree::kHeightPt), QPointF(tree::kWidthPt + kTreePadPt, tree::kHeightPt));
        p.drawImage(QRectF(0, 0, tree::kWidthPt, tree::kHeightPt), still);
    }
    if (perch) {
        QImage scratch(size, QImage::Format_ARGB32_Premultiplied);
        const QPointF foot = tree::footOn(*perch);
        QTransform cat = frame;
        cat.translate(foot.x(), foot.y());
        const double rig = tree::pointsPerRigUnit(sitHeightPx);
        cat.scale(rig, rig);
        CatRig::render(image, scratch, cat, hub::sit());
    }
    return image;
}

// A bundle picture fitted into a cell above its caption strip.
QImage pictureCell(const QImage& picture) {
    QImage image(kCellW, kCellH, QImage::Format_ARGB32_Premultiplied);
    image.fill(kPaper);
    const QRectF room(6, 6, kCellW - 12, kCellH - kLabelH - 12);
    const double s = std::min(room.width() / picture.width(), room.height() / picture.height());
    const QSizeF drawn(picture.width() * s, picture.height() * s);
    QPainter p(&image);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(room.center().x() - drawn.width() / 2, room.center().y() - drawn.height() / 2, drawn.width(),
                       drawn.height()),
                picture);
    return image;
}

}  // namespace

int writeSheet(const std::filesystem::path& png, int jobs, bool fixedScale) {
    Scale scale;
    const double sitHeightPx = measureSitHeight();
    scale.sitHeight = sitHeightPx / kPixelScale;
    scale.pixel = kPixelScale;
    const std::vector<ClipSpec> clips = mainClips(scale);
    const TypingBundle typing = typingBundle(scale);

    std::vector<Row> rows;
    Row hubs{"hub poses", {}, {}};
    const std::pair<const char*, Pose> hubPoses[] = {
        {"H-sit", hub::sit()},     {"H-standR", hub::standR()},   {"H-standL", hub::standL()},
        {"H-loaf", hub::loaf()},   {"H-curl", hub::curl()},       {"H-crouch", hub::crouch()},
        {"H-fallAir", hub::fallAir()}, {"H-hang", hub::hang()},
    };
    for (const auto& [name, pose] : hubPoses) hubs.cells.push_back({pose, {}, {}, name, {}, {}});
    rows.push_back(std::move(hubs));
    auto addStrip = [&](const ClipSpec& c) {
        Row r{c.id + "  (" + std::to_string(c.frames) + ")", {}, {}};
        for (int f : c.sheetFrames) {
            Cell cell{c.pose(f), c.extras ? c.extras(f) : RenderExtras{}, c.extraBounds ? c.extraBounds(f) : QRectF{},
                      std::to_string(f), {}, {}};
            r.cells.push_back(std::move(cell));
        }
        rows.push_back(std::move(r));
    };
    for (const auto& c : clips)
        if (c.tierA) addStrip(c);
    for (const auto& c : typing.clips) addStrip(c);

    if (fixedScale) {
        // Every cell of a row shows the same rig rectangle, the floor included.
        std::vector<std::function<void()>> measure;
        for (auto& r : rows)
            for (auto& c : r.cells)
                measure.push_back([&c] {
                    c.bounds = CatRig::bounds(c.pose);
                    if (!c.extraBounds.isNull()) c.bounds |= c.extraBounds;
                });
        runParallel(measure, jobs);
        for (auto& r : rows) {
            QRectF frame(0, 0, 0, 0);
            for (const auto& c : r.cells) frame |= c.bounds;
            r.frame = frame.adjusted(-10, -10, 10, 10);
        }
    }

    std::vector<std::function<void()>> tasks;
    const double body = scale.body();
    for (auto& r : rows)
        for (auto& c : r.cells) {
            if (fixedScale)
                tasks.push_back([&c, &r, body] { renderFixedCell(c, r.frame, body); });
            else
                tasks.push_back([&c] { renderCell(c); });
        }
    // The tree one pixel a point as on a plain screen; at the fixed scale, at the cats' scale.
    const QImage treeStill = tree::render(sitHeightPx);
    const double treePxPerPt = fixedScale ? kFixedScale / tree::pointsPerRigUnit(sitHeightPx) : 1.0;
    const tree::Perch home = tree::homePerch(), mid = tree::midPerch();
    const std::pair<const char*, const tree::Perch*> treeViews[] = {
        {tree::kStillName, nullptr}, {"tree: home spot", &home}, {"tree: middle perch", &mid}};
    std::vector<Cell> treeCells;
    for (const auto& [caption, perch] : treeViews) treeCells.push_back({{}, {}, {}, caption, {}, {}});
    for (size_t i = 0; i < treeCells.size(); ++i)
        tasks.push_back([&, i] { treeCells[i].image = treeCell(treeStill, treePxPerPt, sitHeightPx, treeViews[i].second); });
    const std::vector<appicons::Picture> iconPictures = appicons::pictures();
    std::vector<Cell> iconCells;
    for (const auto& picture : iconPictures) iconCells.push_back({{}, {}, {}, picture.name, {}, {}});
    for (size_t i = 0; i < iconCells.size(); ++i)
        tasks.push_back([&, i] { iconCells[i].image = pictureCell(iconPictures[i].draw()); });
    // Rows of pictures below the icons: the welcome's, the festivals', the unboxing movie's
    // beats and the welcome's hang clips.
    struct PictureRow {
        std::string title;
        std::vector<Cell> cells;
    };
    std::vector<PictureRow> pictureRows;
    const double outlinePt = kOutline * tree::pointsPerRigUnit(sitHeightPx);
    auto addPictures = [&](const std::string& title, const std::vector<furniture::Picture>& pictures) {
        PictureRow& row = pictureRows.emplace_back(PictureRow{title, {}});
        for (const auto& picture : pictures) row.cells.push_back({{}, {}, {}, picture.assetName, {}, {}});
        for (size_t i = 0; i < pictures.size(); ++i)
            tasks.push_back([&row, picture = pictures[i], outlinePt, i] {
                row.cells[i].image = pictureCell(furniture::render(picture, outlinePt));
            });
    };
    pictureRows.reserve(5);
    addPictures("the welcome's pictures", onboarding::pictures());
    addPictures("the festivals' pictures", festival::pictures());
    {
        PictureRow& row = pictureRows.emplace_back(PictureRow{std::string(unbox::kFileName), {}});
        const std::vector<int> frames = unbox::keyFrames();
        for (int f : frames)
            row.cells.push_back({{}, {}, {}, QString("%1 s").arg(double(f) / unbox::kFps, 0, 'f', 2).toStdString(), {}, {}});
        for (size_t i = 0; i < frames.size(); ++i)
            tasks.push_back([&row, f = frames[i], sitHeightPx, i] {
                row.cells[i].image = pictureCell(unbox::frame(f, sitHeightPx));
            });
    }
    {
        // The welcome's hang and climb, as framed over its mock window: first, middle, last.
        PictureRow& row = pictureRows.emplace_back(PictureRow{"the welcome's window-hang clips", {}});
        const std::vector<flow::FlowClip> flowClips = flow::clips();
        const double pixel = welcome::catPixel(clips, sitHeightPx);
        for (const welcome::HangFrame& frame : welcome::hangFrames())
            for (const flow::FlowClip& c : flowClips) {
                if (c.id != frame.id) continue;
                const flow::FlowGeometry g = welcome::geometryFor(c, frame, pixel);
                for (int f : {0, c.frames / 2, c.frames - 1}) {
                    Cell& cell = row.cells.emplace_back(
                        Cell{{}, {}, {}, std::string(frame.file).substr(7) + " " + std::to_string(f), {}, {}});
                    QImage image(g.width, g.height, QImage::Format_ARGB32_Premultiplied);
                    QImage scratch(g.width, g.height, QImage::Format_ARGB32_Premultiplied);
                    flow::renderFrame(c, f, g, image, scratch);
                    // The mock window's top edge under the paws.
                    QPainter edge(&image);
                    edge.setPen(QPen(kFloor, 2));
                    edge.drawLine(QPointF(0, g.edgeY), QPointF(g.width, g.edgeY));
                    edge.end();
                    cell.image = pictureCell(image);
                }
            }
    }
    runParallel(tasks, jobs);

    // Hub row across the top, then the strips in two columns; a strip of the fixed-scale
    // sheet is as tall and its cells as wide as its poses need.
    auto cellW = [&](const Row& r) { return fixedScale ? fixedCellSize(r.frame).width() : kCellW; };
    auto rowH = [&](const Row& r) { return fixedScale ? fixedCellSize(r.frame).height() : kCellH; };
    int colW = 0;
    for (size_t i = 1; i < rows.size(); ++i)
        colW = std::max(colW, kStripLabelW + int(rows[i].cells.size()) * cellW(rows[i]) + 20);
    int hubRowW = int(rows[0].cells.size()) * cellW(rows[0]);
    int hubRowH = rowH(rows[0]);
    for (const Cell& t : treeCells) {
        hubRowW += t.image.width();
        hubRowH = std::max(hubRowH, t.image.height());
    }
    const int iconRowY = 56 + hubRowH + 24;
    std::vector<int> pairY;  // top of each pair of strips, and the bottom after the last
    constexpr int kPictureTitleH = 26;
    const int pictureRowsY = iconRowY + kCellH + 24;
    size_t widestPictureRow = 0;
    for (const auto& row : pictureRows) widestPictureRow = std::max(widestPictureRow, row.cells.size());
    int y = pictureRowsY + int(pictureRows.size()) * (kPictureTitleH + kCellH + 16);
    for (size_t i = 1; i < rows.size(); i += 2) {
        pairY.push_back(y);
        const int h = std::max(rowH(rows[i]), i + 1 < rows.size() ? rowH(rows[i + 1]) : 0);
        y += h + 8;
    }
    const int width = std::max({2 * colW, hubRowW + 40, int(iconCells.size()) * kCellW + 40,
                                int(widestPictureRow) * kCellW + 40});
    const int height = y + 20;
    QImage sheet(width, height, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(kPaper.darker(104));
    QPainter p(&sheet);
    p.setRenderHint(QPainter::Antialiasing);
    QFont title("DejaVu Sans", 20, QFont::Bold);
    QFont label("DejaVu Sans", 11);
    QFont bold("DejaVu Sans", 11, QFont::Bold);
    p.setPen(kInk);
    p.setFont(title);
    const QString heading =
        fixedScale ? QString("The cat \"77\" at one scale (%1 px per movie pixel; guides every body height, "
                             "dashed: the foot line of a pose carried off the floor)")
                         .arg(kFixedScale / kPixelScale, 0, 'f', 3)
                   : QString("The cat \"77\": hub poses and key frames of every tier-A clip (sit height %1 px)")
                         .arg(sitHeightPx);
    p.drawText(QPointF(20, 38), heading);
    auto drawCell = [&](const Cell& c, int x, int cy) {
        p.drawImage(x, cy, c.image);
        p.setPen(kInk);
        p.setFont(label);
        p.drawText(QRectF(x, cy + c.image.height() - kLabelH, c.image.width(), kLabelH), Qt::AlignCenter,
                   QString::fromStdString(c.caption));
    };
    // Hub cells stand on the row's bottom, beside the taller tree cells.
    int hubX = 20;
    for (const Cell& c : rows[0].cells) {
        drawCell(c, hubX, 56 + hubRowH - c.image.height());
        hubX += cellW(rows[0]);
    }
    for (const Cell& t : treeCells) {
        drawCell(t, hubX, 56 + hubRowH - t.image.height());
        hubX += t.image.width();
    }
    for (size_t i = 0; i < iconCells.size(); ++i) drawCell(iconCells[i], 20 + int(i) * kCellW, iconRowY);
    for (size_t r = 0; r < pictureRows.size(); ++r) {
        const int rowY = pictureRowsY + int(r) * (kPictureTitleH + kCellH + 16);
        p.setPen(kInk);
        p.setFont(bold);
        p.drawText(QPointF(20, rowY + kPictureTitleH - 8), QString::fromStdString(pictureRows[r].title));
        for (size_t i = 0; i < pictureRows[r].cells.size(); ++i)
            drawCell(pictureRows[r].cells[i], 20 + int(i) * kCellW, rowY + kPictureTitleH);
    }
    for (size_t i = 1; i < rows.size(); ++i) {
        const int col = int(i - 1) % 2;
        const int x0 = col * colW + 10;
        const int y0 = pairY[(i - 1) / 2];
        p.setPen(kInk);
        p.setFont(bold);
        p.drawText(QRectF(x0, y0, kStripLabelW - 8, rowH(rows[i])), Qt::AlignVCenter | Qt::AlignRight | Qt::TextWordWrap,
                   QString::fromStdString(rows[i].title));
        for (size_t k = 0; k < rows[i].cells.size(); ++k)
            drawCell(rows[i].cells[k], x0 + kStripLabelW + int(k) * cellW(rows[i]), y0);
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
