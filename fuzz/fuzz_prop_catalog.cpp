// The furniture the catalog makes of a resource folder's definition files: the input is one
// "prop.json" beside a good "tree1" (so the folder is read), and also the tree's own file.
// Whatever the files hold, every style keeps its size within the limits, its points and
// spans inside its picture, its rests lifted by at most a prop's height, and the default
// places inside the canvas.
#include <cmath>
#include <cstdint>
#include <optional>

#include "fuzz/FuzzCheck.hpp"
#include "props/MacPropAnchor.hpp"
#include "props/MacPropCatalog.hpp"

using namespace nappaw;

namespace {

constexpr const char* kGoodTree = R"({"schemaVersion": 1, "id": "tree1", "kind": "tree", "displayName": "t",
  "asset": "MacPropTree1", "sizePt": {"width": 247, "height": 320}, "layers": {}, "anchors": [
  {"id": "perchTop", "kind": "surface", "label": "top", "x": 0.3, "y": 0.06, "spanU": [0.14, 0.51],
   "allowedUnits": []}]})";

bool inPicture(double u) { return u >= kMacPropMinU && u <= kMacPropMaxU; }
bool inPicture(Point p) { return inPicture(p.x) && inPicture(p.y); }
bool inPicture(const std::optional<Point>& p) { return !p || inPicture(*p); }
bool inPicture(const MacPropSpanU& s) { return inPicture(s.lower) && inPicture(s.upper) && s.lower <= s.upper; }
bool sized(const MacPropStyle& s) {
    return s.size.width >= kMacPropMinSidePt && s.size.width <= kMacPropMaxSidePt &&
           s.size.height >= kMacPropMinSidePt && s.size.height <= kMacPropMaxSidePt;
}
// Built-in rests lie a little below the bottom (a cushion's dip); a file's are held to its size.
bool restHeld(const MacPropRest& r) {
    return std::abs(r.lift) <= kMacPropMaxSidePt && inPicture(r.frontCoverFraction) &&
           (!r.occluderRect || (inPicture(r.occluderRect->minX()) && inPicture(r.occluderRect->minY()) &&
                                inPicture(r.occluderRect->width()) && inPicture(r.occluderRect->height())));
}

void checkCatalog(const MacPropCatalog& catalog) {
    const auto contents = catalog.contents();
    FUZZ_CHECK(!contents->trees.empty() && !contents->wands.empty());
    for (const auto& t : contents->trees) {
        FUZZ_CHECK(sized(t.style) && inPicture(t.perchTop) && inPicture(t.perchMid) && inPicture(t.perchTopSpanU));
        FUZZ_CHECK(!t.perchMidSpanU || inPicture(*t.perchMidSpanU));
        FUZZ_CHECK(inPicture(t.ballPivot) && inPicture(t.ballRestCenter) && inPicture(t.postCenterU) &&
                   inPicture(t.scratchU));
    }
    for (const auto& w : contents->wands) FUZZ_CHECK(sized(w.style) && inPicture(w.pivot) && inPicture(w.pendant));
    for (const auto& m : contents->mats) FUZZ_CHECK(sized(m.style) && restHeld(m.rest));
    for (const auto& a : contents->accessories) FUZZ_CHECK(sized(a.style) && (!a.rest || restHeld(*a.rest)));
    for (const auto& [id, x] : contents->defaultXByID) FUZZ_CHECK(x >= 0.06 && x <= 0.94);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto text = fuzz::text(data, size);
    static const fuzz::ScratchFolder scratch("propcatalog");

    scratch.reset();
    scratch.write("Props/tree1/prop.json", kGoodTree);
    scratch.write("Props/x/prop.json", text);
    checkCatalog(MacPropCatalog(scratch.path()));

    // The input as the tree every folder needs.
    scratch.reset();
    scratch.write("Props/tree1/prop.json", text);
    checkCatalog(MacPropCatalog(scratch.path()));
    return 0;
}
