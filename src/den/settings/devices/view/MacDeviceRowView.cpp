/*
 * Lays out and paints the row of device pictures with their labels and the paw trails between
 * them. setRow() stores the row and asks for layout and repaint; columnBoxes() then works out the
 * geometry afresh from the widget's size, for painting and for the frame queries alike.
 * paintEvent() goes column by column: picture, clipped screen with its scene and mark, label, then
 * the trail to the next column. Scene pictures come through the lookup and symbols from the
 * bundle; a missing picture is left out while the rest is still drawn.
 */
#include "den/settings/devices/view/MacDeviceRowView.hpp"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "den/settings/devices/MacDeviceRowGeometry.hpp"
#include "paper/view/PaperStyle.hpp"
#include "paper/view/PaperSymbolPainter.hpp"
#include "platform/ResourceFolder.hpp"

namespace nappaw {

namespace {

namespace G = MacDeviceRowGeometry;

QRectF deviceRowQ(const Rect& r) { return {r.minX(), r.minY(), r.width(), r.height()}; }

// Measuring in labelHeight() and painting in paintColumn() both take their fonts from these two
// functions; a font changed in only one place would make labels overrun their boxes.
QFont deviceRowNameFont() { return paperQFont(paperFont(PaperTextStyle::footnote, PaperFontWeight::bold)); }
QFont deviceRowCaptionFont() { return paperQFont(paperFont(PaperTextStyle::caption2, PaperFontWeight::semibold)); }

// The picture scaled to cover `box` (centred, or resting on the box's bottom), clipped by the caller.
QRectF deviceRowFill(const QImage& image, const QRectF& box, bool bottomAligned) {
    // The larger ratio covers the box and lets the other side hang over: a 200x100 image in a
    // 100x100 box gets scale 1 and starts 50 to the left of it. The image must not be empty, as
    // its sides are divisors.
    const double scale = std::max(box.width() / image.width(), box.height() / image.height());
    const QSizeF size(image.width() * scale, image.height() * scale);
    const double x = box.center().x() - size.width() / 2;
    // Resting on the bottom puts the whole overhang at the top: an image scaled to height 300 in a
    // box of 200 loses its upper 100.
    const double y = bottomAligned ? box.bottom() - size.height() : box.center().y() - size.height() / 2;
    return {QPointF(x, y), size};
}

// The picture scaled to fit inside `box`, centred.
QRectF deviceRowFit(const QImage& image, const QRectF& box) {
    // The smaller ratio keeps the whole image visible: 200x100 in a 100x100 box becomes 100x50,
    // with 25 free above and below.
    const double scale = std::min(box.width() / image.width(), box.height() / image.height());
    const QSizeF size(image.width() * scale, image.height() * scale);
    return {QPointF(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2), size};
}

// Small stand-ins for the menu bar's symbols when the bundle has none.
void deviceRowWifi(QPainter& painter, const QRectF& box, const QColor& colour) {
    QPen pen(colour, std::max(box.height() * 0.16, 0.4));
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QPointF base(box.center().x(), box.bottom());
    for (double share : {0.45, 0.8}) {
        const double r = box.height() * share;
        // Qt counts arc angles in sixteenths of a degree. The arc runs from 50 to 130 degrees, so
        // it is centred on straight up; a box 10 high gives radii of 4.5 and 8 around the bottom
        // centre.
        painter.drawArc(QRectF(base.x() - r, base.y() - r, 2 * r, 2 * r), 50 * 16, 80 * 16);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    const double dot = box.height() * 0.2;
    painter.drawEllipse(QRectF(base.x() - dot / 2, base.y() - dot, dot, dot));
}

void deviceRowBattery(QPainter& painter, const QRectF& box, const QColor& colour) {
    const double stroke = std::max(box.height() * 0.12, 0.3);
    const QRectF body(box.left(), box.top() + box.height() * 0.15, box.width() * 0.88, box.height() * 0.7);
    painter.setPen(QPen(colour, stroke));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(body, body.height() * 0.25, body.height() * 0.25);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    // Half the outline's stroke lies inside the body, so an inset of 1.5 strokes leaves a gap one
    // stroke wide. In a 20x10 box the stroke is 1.2, the body 17.6x7 and the inner area 14x3.4, of
    // which 10.5 is filled.
    const QRectF level = body.adjusted(stroke * 1.5, stroke * 1.5, -stroke * 1.5, -stroke * 1.5);
    painter.drawRect(QRectF(level.left(), level.top(), level.width() * 0.75, level.height()));
    painter.drawRect(QRectF(body.right(), box.center().y() - box.height() * 0.15, box.width() * 0.08,
                            box.height() * 0.3));
}

}  // namespace

const QImage* MacDevicePictureCache::find(std::string_view name) {
    // A null image in the map marks a name that was looked up before without success, so a missing
    // file is searched for only once.
    if (auto it = images_.find(name); it != images_.end()) return it->second.isNull() ? nullptr : &it->second;
    QImage image;
    if (bundle_ != nullptr) {
        if (const auto file = bundle_->find(name, "png")) image.load(QString::fromStdString(file->string()));
    }
    // Stored even when nothing was loaded, including when there is no bundle; a file that turns up
    // later is not noticed by this cache.
    auto [it, inserted] = images_.emplace(std::string(name), std::move(image));
    return it->second.isNull() ? nullptr : &it->second;
}

MacDeviceRowView::MacDeviceRowView(MacDevicePictureLookup pictures, const ResourceFolder* bundle, QWidget* parent)
    : QWidget(parent), pictures_(std::move(pictures)), bundle_(bundle) {
    // The height stays at sizeHint(), which depends on the row, while the width may grow and is
    // shared out in columnBoxes().
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void MacDeviceRowView::setRow(MacDeviceRow row) {
    // An equal row causes no new layout or repaint. The comparison covers every column field, so a
    // change of the pet's place or the opacity alone still gets through.
    if (row == row_) return;
    row_ = std::move(row);
    QStringList names;
    for (const MacDeviceColumn& column : row_.columns) {
        names << paperText(column.name + " " + column.caption);
    }
    setAccessibleName(names.join(QStringLiteral("，")));
    // The size hint depends on the columns, so the layout has to ask for it again; a repaint alone
    // would keep the old size when a watch column appears.
    updateGeometry();
    update();
}

double MacDeviceRowView::labelHeight() const {
    return QFontMetricsF(deviceRowNameFont()).height() + G::kLabelSpacingPt +
           QFontMetricsF(deviceRowCaptionFont()).height();
}

// Gives each column's box and its picture's box in widget coordinates, in row order. An empty row
// returns early, before n - 1 could wrap around.
std::vector<MacDeviceRowView::ColumnBox> MacDeviceRowView::columnBoxes() const {
    std::vector<ColumnBox> boxes;
    const std::size_t n = row_.columns.size();
    if (n == 0) return boxes;
    const double trails = static_cast<double>(n - 1) * G::kPawTrailWidthPt;
    // Columns share the width equally, but none gets less than its picture needs: a column
    // held at its minimum leaves the rest to share what remains.
    std::vector<double> widths(n, 0);
    std::vector<bool> fixed(n, false);
    double remaining = std::max(0.0, width() - trails);
    std::size_t open = n;
    // Each pass compares against one share and repeats while a column was pinned, because pinning
    // shrinks the share of the others. With 300 to share and minimums of 160, 60 and 40, the first
    // share is 100 and pins the 160; the next is 140 / 2 = 70, which suits both others. The test
    // on open prevents a division by zero once all are pinned.
    for (bool changed = true; changed && open > 0;) {
        changed = false;
        const double share = remaining / static_cast<double>(open);
        for (std::size_t i = 0; i < n; ++i) {
            const double minimum = G::frame(row_.columns[i].kind).frame.width;
            if (!fixed[i] && minimum > share) {
                fixed[i] = true;
                widths[i] = minimum;
                // Held at zero when the minimums exceed the width. The columns then keep their
                // minimums and the row runs past the right edge.
                remaining = std::max(0.0, remaining - minimum);
                --open;
                changed = true;
            }
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        // Reached only for a column that was not pinned, so open is at least 1 here.
        if (!fixed[i]) widths[i] = remaining / static_cast<double>(open);
    }
    // Columns are built up from the bottom edge, so the labels line up though the pictures differ
    // in height; spare height ends up above.
    const double bottom = height();
    double x = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const MacDeviceColumn& column = row_.columns[i];
        const double columnWidth = widths[i];
        const Size frame = G::frame(column.kind).frame;
        const double columnHeight = frame.height + G::kColumnSpacingPt + labelHeight();
        ColumnBox box;
        box.column = QRectF(x, bottom - columnHeight, columnWidth, columnHeight);
        box.picture = QRectF(x + (columnWidth - frame.width) / 2, bottom - columnHeight, frame.width, frame.height);
        boxes.push_back(box);
        x += columnWidth + G::kPawTrailWidthPt;
    }
    return boxes;
}

QRectF MacDeviceRowView::pictureFrame(std::size_t index) const {
    const auto boxes = columnBoxes();
    // An index past the end gives a null rectangle.
    return index < boxes.size() ? boxes[index].picture : QRectF();
}

QRectF MacDeviceRowView::screenRect(std::size_t index) const {
    if (index >= row_.columns.size()) return {};
    const QRectF frame = pictureFrame(index);
    // The geometry states the screen relative to the picture frame's corner, so it is moved to
    // where that frame now lies.
    return deviceRowQ(G::frame(row_.columns[index].kind).screen).translated(frame.topLeft());
}

// The width is the sum of the picture widths and the trails, the same minimums columnBoxes() works
// with. An empty row still asks for the label's height.
QSize MacDeviceRowView::sizeHint() const {
    double tallest = 0;
    double widest = 0;
    for (const MacDeviceColumn& column : row_.columns) {
        const Size frame = G::frame(column.kind).frame;
        tallest = std::max(tallest, frame.height);
        widest += frame.width;
    }
    // The size is unsigned, so 0 - 1 would wrap to a huge number without the test for an empty
    // row.
    const double trails = row_.columns.empty() ? 0 : (row_.columns.size() - 1) * G::kPawTrailWidthPt;
    return {static_cast<int>(std::ceil(widest + trails)),
            static_cast<int>(std::ceil(tallest + G::kColumnSpacingPt + labelHeight()))};
}

// Below this width the pinned columns would no longer fit side by side.
QSize MacDeviceRowView::minimumSizeHint() const { return sizeHint(); }

void MacDeviceRowView::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const auto boxes = columnBoxes();
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        paintColumn(painter, row_.columns[i], boxes[i]);
        // Trails stand only between neighbours: three columns get two. A trail starts at the
        // column's right edge, in the gap columnBoxes() left for it.
        if (i + 1 < boxes.size()) {
            const double x = boxes[i].column.right();
            paintTrail(painter, QRectF(x, height() - G::kPawBottomPaddingPt - G::kPawSizePt, G::kPawTrailWidthPt,
                                       G::kPawSizePt));
        }
    }
}

void MacDeviceRowView::paintColumn(QPainter& painter, const MacDeviceColumn& column, const ColumnBox& box) const {
    painter.save();
    // Applies to the picture, screen and label of this column, such as 0.55 for an unpaired phone.
    // The trails are painted outside this save and restore and are not dimmed by it.
    painter.setOpacity(column.opacity);
    const MacDeviceFrame f = G::frame(column.kind);

    // The device picture, clipped to its crop.
    if (const QImage* picture = pictures_ ? pictures_(G::spec(column.kind).pictureName) : nullptr) {
        painter.save();
        // The picture's rectangle may reach beyond the frame; the clip cuts it down to the part
        // meant to show.
        painter.setClipRect(box.picture);
        painter.drawImage(deviceRowQ(f.picture).translated(box.picture.topLeft()), *picture);
        painter.restore();
    }

    // The screen with its scene and top mark.
    const QRectF screen = deviceRowQ(f.screen).translated(box.picture.topLeft());
    painter.save();
    QPainterPath clip;
    clip.addRoundedRect(screen, f.screenCornerRadius, f.screenCornerRadius);
    // Set before the translation, because the path is in widget coordinates; after it, the clip
    // would be shifted by the screen's offset a second time.
    painter.setClipPath(clip);
    // From here the scenes draw with the screen's top left corner as (0, 0).
    painter.translate(screen.topLeft());
    paintScreen(painter, column, QRectF(0, 0, screen.width(), screen.height()));
    painter.restore();

    // The label under the picture.
    const QFont nameFont = deviceRowNameFont();
    const QFont captionFont = deviceRowCaptionFont();
    const QFontMetricsF nameMetrics(nameFont);
    const QFontMetricsF captionMetrics(captionFont);
    double y = box.picture.bottom() + G::kColumnSpacingPt;
    painter.setFont(nameFont);
    painter.setPen(paperColor(PaperInk::ink));
    painter.drawText(QRectF(box.column.left(), y, box.column.width(), nameMetrics.height()), Qt::AlignCenter,
                     paperText(column.name));
    y += nameMetrics.height() + G::kLabelSpacingPt;
    const QString caption = paperText(column.caption);
    // The current device's dot and its gap are taken off the width before the caption is
    // shortened, so that dot and text are centred as one line. With a column 100 wide, 10 for the
    // dot and 40 of text, the line is 50 wide and starts at 25, the text at 35.
    const double dot = column.isCurrentDevice ? G::kCurrentDotPt + G::kCaptionSpacingPt : 0;
    const double available = std::max(0.0, box.column.width() - dot);
    const QString shown = captionMetrics.elidedText(caption, Qt::ElideRight, available);
    const double lineWidth = std::min(available, captionMetrics.horizontalAdvance(shown)) + dot;
    double x = box.column.center().x() - lineWidth / 2;
    if (column.isCurrentDevice) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(paperColor(PaperInk::ink));
        painter.drawEllipse(QRectF(x, y + (captionMetrics.height() - G::kCurrentDotPt) / 2, G::kCurrentDotPt,
                                   G::kCurrentDotPt));
        x += dot;
    }
    painter.setFont(captionFont);
    painter.setPen(paperColor(column.isCurrentDevice ? PaperInk::ink : PaperInk::inkSoft));
    // The extra 1 leaves room should the text come out slightly wider than measured, as QPainter
    // clips text to its rectangle.
    painter.drawText(QRectF(x, y, lineWidth - dot + 1, captionMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     shown);
    painter.restore();
}

// Expects the painter already moved to the screen's corner and clipped to it. The mark is drawn
// after the scene so that it lies on top.
void MacDeviceRowView::paintScreen(QPainter& painter, const MacDeviceColumn& column, const QRectF& screen) const {
    const double w = screen.width();
    const double h = screen.height();
    if (column.kind == MacDeviceKind::mac) {
        paintDeskScene(painter, column.petHere, w, h);
    } else {
        paintPaperScene(painter, column.kind, column.petHere, w, h);
    }
    if (const auto mark = G::screenMark(G::frame(column.kind).mark, w, h)) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(paperColor(PaperInk::ink));
        const QRectF r = deviceRowQ(mark->rect);
        if (G::frame(column.kind).mark == MacScreenMark::notch) {
            // Square top corners, rounded bottom ones.
            const double radius = std::min(mark->cornerRadius, std::min(r.width(), r.height()) / 2);
            // The radius was limited to half the shorter side so the two bottom curves cannot
            // overlap: a 40x10 notch with a corner radius of 8 uses 5.
            QPainterPath path;
            path.moveTo(r.topLeft());
            path.lineTo(r.topRight());
            path.lineTo(r.right(), r.bottom() - radius);
            path.quadTo(r.right(), r.bottom(), r.right() - radius, r.bottom());
            path.lineTo(r.left() + radius, r.bottom());
            path.quadTo(r.left(), r.bottom(), r.left(), r.bottom() - radius);
            path.closeSubpath();
            painter.drawPath(path);
        } else {
            painter.drawRoundedRect(r, mark->cornerRadius, mark->cornerRadius);
        }
    }
}

// Paints from back to front: colour, wallpaper, folders, window, menu bar, pet. The plain colour
// shows wherever there is no wallpaper.
void MacDeviceRowView::paintDeskScene(QPainter& painter, bool petHere, double width, double height) const {
    const MacDeskSceneLayout scene = G::deskScene(width, height);
    const QRectF all(0, 0, width, height);
    painter.fillRect(all, paperColor(PaperInk::taupe));
    const auto picture = [this](std::string_view name) { return pictures_ ? pictures_(name) : nullptr; };
    if (const QImage* wallpaper = picture(G::kDeskWallpaper)) {
        // What hangs over the screen is cut by the clip set in paintColumn().
        painter.drawImage(deviceRowFill(*wallpaper, all, false), *wallpaper);
    }
    if (const QImage* folder = picture(G::kDeskFolder)) {
        painter.drawImage(deviceRowFit(*folder, deviceRowQ(scene.upperFolder)), *folder);
        painter.drawImage(deviceRowFit(*folder, deviceRowQ(scene.lowerFolder)), *folder);
    }
    // Stretched to its rectangle, whereas the folders and the cat keep their proportions.
    if (const QImage* window = picture(G::kDeskWindow)) painter.drawImage(deviceRowQ(scene.window), *window);

    // The menu bar along the top.
    const MacDeskMenuBarLayout& bar = scene.menuBar;
    painter.save();
    // setOpacity() replaces the current value, so the column's own opacity has to be multiplied
    // in: a column at 0.55 with a bar at 0.5 needs 0.275.
    painter.setOpacity(painter.opacity() * MacDeskMenuBarLayout::kBarOpacity);
    painter.fillRect(QRectF(0, 0, width, bar.height), paperColor(PaperInk::cream));
    painter.restore();
    painter.setPen(Qt::NoPen);
    painter.setBrush(paperColor(PaperInk::ink.withOpacity(MacDeskMenuBarLayout::kCapsuleOpacity)));
    painter.drawRoundedRect(deviceRowQ(bar.leftCapsule), bar.capsuleCornerRadius, bar.capsuleCornerRadius);
    painter.drawRoundedRect(deviceRowQ(bar.rightCapsule), bar.capsuleCornerRadius, bar.capsuleCornerRadius);
    const QColor symbolColour = paperColor(PaperInk::ink.withOpacity(MacDeskMenuBarLayout::kSymbolOpacity));
    const double symbolY = (bar.height - bar.symbolHeight) / 2;
    const double batteryW = bar.symbolHeight * 2;
    // The symbols are placed from the right edge inwards, the battery first and the wifi sign
    // measured from its left side. A symbol 5 high makes them 10 and 7 wide.
    const QRectF battery(width - MacDeskMenuBarLayout::kInsetPt - batteryW, symbolY, batteryW, bar.symbolHeight);
    const double wifiW = bar.symbolHeight * 1.4;
    const QRectF wifi(battery.left() - MacDeskMenuBarLayout::kSpacingPt - wifiW, symbolY, wifiW, bar.symbolHeight);
    // A false result means no symbol was drawn, and the hand-drawn shape takes its place in the
    // same box and colour.
    if (!drawPaperSymbol(painter, "wifi", wifi, symbolColour, bundle_)) deviceRowWifi(painter, wifi, symbolColour);
    if (!drawPaperSymbol(painter, "battery.75", battery, symbolColour, bundle_)) {
        deviceRowBattery(painter, battery, symbolColour);
    }

    if (petHere) {
        if (const QImage* cat = picture(G::kDeskCat)) painter.drawImage(deviceRowFit(*cat, deviceRowQ(scene.cat)), *cat);
    }
}

void MacDeviceRowView::paintPaperScene(QPainter& painter, MacDeviceKind kind, bool petHere, double width,
                                       double height) const {
    const MacPaperSceneLayout scene = G::paperScene(kind, width, height);
    const QRectF all(0, 0, width, height);
    painter.fillRect(all, paperColor(PaperInk::taupe));
    const auto picture = [this](std::string_view name) { return pictures_ ? pictures_(name) : nullptr; };
    if (const QImage* paper = picture(G::kPaperBackground)) {
        // Aligned to the bottom, so on a screen wider in proportion than the paper the upper part
        // is cut off.
        painter.drawImage(deviceRowFill(*paper, all, true), *paper);
    }
    if (petHere) {
        if (const QImage* cat = picture(G::kSmallCat)) painter.drawImage(deviceRowFit(*cat, deviceRowQ(scene.cat)), *cat);
    }
}

void MacDeviceRowView::paintTrail(QPainter& painter, const QRectF& box) const {
    for (int i = 0; i < 3; ++i) {
        const QRectF print(box.left() + i * (G::kPawSizePt + G::kPawSpacingPt), box.top(), G::kPawSizePt,
                           G::kPawSizePt);
        painter.save();
        // Moving the origin to the print's centre makes the quarter turn happen in place; the
        // symbol's rectangle is therefore centred on (0, 0). Restoring afterwards keeps turns from
        // adding up over the three prints.
        painter.translate(print.center());
        painter.rotate(90);
        drawPaperSymbol(painter, "pawprint.fill", QRectF(-G::kPawSizePt / 2, -G::kPawSizePt / 2, G::kPawSizePt,
                                                         G::kPawSizePt),
                        paperColor(PaperInk::ink.withOpacity(G::pawOpacity(i))), bundle_);
        painter.restore();
    }
}

}  // namespace nappaw
