/*
 * Turns the built-in prop tables into a list of named pictures, and paints one such picture into
 * an image. Listing draws nothing: each entry carries a painter that runs only when the entry is
 * rendered. Names that got no painter are gathered separately for the caller to judge.
 */
#include "Furniture.hpp"

#include <QPainter>

#include <cmath>
#include <set>

#include "FurnitureDrawings.hpp"
#include "props/MacPropCatalog.hpp"

namespace artgen::furniture {
namespace {

class Collector {
public:
    // Adds the picture once per asset name; a name without a drawing is reported missing.
    void add(const std::optional<std::string>& name, nappaw::Size size, std::optional<Painter> painter) {
        // The name is marked as seen before the painter is checked, so a missing drawing is
        // reported once however many styles share it. For a shared name the first call wins, and
        // later sizes and painters are dropped.
        if (!name || name->empty() || !seen_.insert(*name).second) return;
        if (!painter) {
            list_.missing.push_back(*name);
            return;
        }
        list_.pictures.push_back({*name, size, std::move(*painter)});
    }
    // Moves the list out, so call it last.
    PictureList take() { return std::move(list_); }

private:
    std::set<std::string> seen_;
    PictureList list_;
};

}  // namespace

PictureList pictures() {
    // The same built-in tables the app's catalog answers from.
    const auto builtIns = nappaw::MacPropCatalog::BuiltIns::make();
    Collector c;
    for (const auto& t : builtIns.trees) {
        const nappaw::Size size = t.style.size;
        // All variants of a tree take the style's full size, which lets them be laid over each
        // other without offsets.
        c.add(t.style.assetName, size, treePainter(t, TreeLayer::whole, Presence::home));
        c.add(t.noBallAssetName, size, treePainter(t, TreeLayer::noBall, Presence::home));
        c.add(t.ballAssetName, size, treePainter(t, TreeLayer::ballOnly, Presence::home));
        c.add(t.topRimFrontAssetName, size, treePainter(t, TreeLayer::topFront, Presence::home));
        c.add(t.awayAssetName, size, treePainter(t, TreeLayer::whole, Presence::away));
        c.add(t.awayNoBallAssetName, size, treePainter(t, TreeLayer::noBall, Presence::away));
    }
    for (const auto& m : builtIns.mats) {
        c.add(m.style.assetName, m.style.size, matPainter(m, PropLayer::whole));
        c.add(m.rest.frontMaskAssetName, m.style.size, matPainter(m, PropLayer::frontCover));
    }
    for (const auto& a : builtIns.accessories) {
        c.add(a.style.assetName, a.style.size, accessoryPainter(a, PropLayer::whole));
        // Without a rest there is no front cover to ask for.
        if (a.rest) c.add(a.rest->frontMaskAssetName, a.style.size, accessoryPainter(a, PropLayer::frontCover));
    }
    for (const auto& w : builtIns.wands) c.add(w.style.assetName, w.style.size, wandPainter(w));
    return c.take();
}

QImage render(const Picture& picture, double outlinePt) {
    // Built-in sizes are whole points, so the picture's aspect is exactly the style's.
    const int width = int(std::lround(picture.sizePt.width * kPixelsPerPt));
    const int height = int(std::lround(picture.sizePt.height * kPixelsPerPt));
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so it must be cleared before painting.
    image.fill(Qt::transparent);
    QPainter g(&image);
    g.setRenderHint(QPainter::Antialiasing);
    // Painters work in points: 90 x 60 pt gives 180 x 120 pixels and a scale of 2. Both sides of
    // the size must be above zero, as they are divisors here.
    g.scale(double(width) / picture.sizePt.width, double(height) / picture.sizePt.height);
    picture.paint(g, outlinePt);
    g.end();
    return image;
}

}  // namespace artgen::furniture
