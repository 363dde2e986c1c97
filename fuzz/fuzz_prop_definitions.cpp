// The prop definition folder: the input is one "prop.json" beside a good one, and also the
// folder's "index.json". Decoding is all or nothing and round-trips; the loader keeps each
// good definition once, the last folder winning an id, in index order then by id; the
// geometry read from any decoded definition stays within its promised ranges and limits; a
// prop's own picture is only ever a regular file inside the folder.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fuzz/FuzzCheck.hpp"
#include "props/MacPropDefinition.hpp"
#include "props/MacPropDefinitionLoader.hpp"
#include "props/MacPropEnclosureClip.hpp"
#include "props/MacPropIndexDocument.hpp"
#include "props/MacPropVaultPlan.hpp"

using namespace nappaw;

namespace {

constexpr const char* kGoodFile = R"({"schemaVersion": 1, "id": "m", "kind": "mat", "displayName": "m",
  "asset": "m", "sizePt": {"width": 80, "height": 60}, "layers": {}, "anchors": []})";

bool finite(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

bool inPicture(double u) { return u >= kMacPropMinU && u <= kMacPropMaxU; }
bool inPicture(const std::optional<double>& u) { return !u || inPicture(*u); }

// Checks the stored numbers first, then feeds them to the code that derives spans, the vault plan
// and the enclosure clip.
void checkGeometry(const MacPropDefinition& d) {
    FUZZ_CHECK(d.sizePt.width >= kMacPropMinSidePt && d.sizePt.width <= kMacPropMaxSidePt);
    FUZZ_CHECK(d.sizePt.height >= kMacPropMinSidePt && d.sizePt.height <= kMacPropMaxSidePt);
    FUZZ_CHECK(inPicture(d.layers.frontCoverFraction));
    for (const auto& a : d.anchors) {
        FUZZ_CHECK(inPicture(a.x) && inPicture(a.y) && inPicture(a.x2) && inPicture(a.y2) && inPicture(a.scratchU));
        FUZZ_CHECK(inPicture(a.restX) && inPicture(a.restY) && inPicture(a.width) && inPicture(a.height) &&
                   inPicture(a.coverFraction));
        if (a.spanU) {
            for (const double u : *a.spanU) FUZZ_CHECK(inPicture(u));
        }
        // A lift is in points, not a fraction of the picture, and may be negative, so its absolute
        // value is bounded.
        FUZZ_CHECK(!a.liftPt || std::abs(*a.liftPt) <= kMacPropMaxSidePt);
    }
    for (const auto& anchor : d.anchors) {
        const MacPropSpanU span = anchor.horizontalSpan();
        FUZZ_CHECK(span.lower >= 0 && span.upper <= 1 && span.lower <= span.upper);
        // Only asks that the id finds an anchor; with a repeated id it need not be this one.
        FUZZ_CHECK(d.anchor(anchor.id) != nullptr);
    }
    (void)d.supportsBoxWiggle();
    // Each is null when the definition has no anchor of that kind, and rimFraction has to take
    // them so.
    const MacPropAnchor* edge = d.firstAnchor(MacPropAnchorKind::edge);
    const MacPropAnchor* occluder = d.firstAnchor(MacPropAnchorKind::occluder);
    const MacPropAnchor* entrance = d.firstAnchor(MacPropAnchorKind::entrance);
    const double cover = d.layers.frontCoverFraction.value_or(0);
    const double rim = MacPropVaultPlan::rimFraction(edge, occluder, entrance, cover);
    FUZZ_CHECK(rim >= 0.05 && rim <= 0.95);

    // A fixed rect makes the plan's numbers computable here: with a rim of 0.5 the rim's canvas y
    // is 20 + 110 * 0.5 = 75, and the apex foot must be at y 63 or less, 12 above it.
    const Rect rect{10, 20, 120, 110};
    if (const auto plan = MacPropVaultPlan::make(d.id, &d, MacPropVaultDirection::enter, rect, cover, 104, 12)) {
        FUZZ_CHECK(plan->propID == d.id && plan->propRect == rect);
        FUZZ_CHECK(std::abs(plan->rimCanvasY - (rect.minY() + rect.height() * rim)) < 1e-9);
        FUZZ_CHECK(plan->apexFootY <= plan->rimCanvasY - 12);
        FUZZ_CHECK(plan->apexFootY <= plan->entranceCanvasPoint.y);
        FUZZ_CHECK(plan->effectiveJumpHeightPt >= 24);
        FUZZ_CHECK(plan->enterStagingOffsetX >= 0.94 * 104 && plan->exitLandingOffsetX >= 0.85 * 104);
    } else {
        // make may decline only without a front cover, an edge and a top entrance. Any one of
        // them, such as a cover of 0.3 alone, must give a plan.
        FUZZ_CHECK(!(cover > 0) && !edge && !(entrance && entrance->direction == "top"));
    }

    if (occluder) {
        MacPropEnclosureClip clip;
        clip.propID = d.id;
        clip.propRect = rect;
        // A missing width or height becomes 0, so the clip is also tried with an empty occluder.
        clip.normalizedOccluder = {occluder->x, occluder->y, occluder->width.value_or(0), occluder->height.value_or(0)};
        // On an occluder, scratchU serves as the tilt in degrees.
        clip.tiltDegrees = occluder->scratchU.value_or(0);
        clip.pivotAnchorX = 0.5;
        clip.pivotAnchorY = 1;
        const auto polygon = clip.maskPolygon(500);
        if (std::isfinite(clip.tiltDegrees) && std::abs(clip.tiltDegrees) < 1e6) {
            for (const Point& p : polygon) FUZZ_CHECK(finite(p));
        }
        // The fifth polygon point is the probe, so maskPolygon must give at least five. The
        // answers of contains are not compared; the calls only have to return.
        for (const auto phase : {MacPropEnclosureTransitionPhase::restingInProp,
                                 MacPropEnclosureTransitionPhase::enteringProp,
                                 MacPropEnclosureTransitionPhase::exitingProp}) {
            (void)clip.contains(polygon[4], phase);
        }
        const auto moved = clip.withOccluderTop(0.54);
        FUZZ_CHECK(moved.propRect == clip.propRect);
        FUZZ_CHECK(moved.normalizedOccluder == clip.normalizedOccluder || moved.normalizedOccluder.height() >= 0.02);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto text = fuzz::text(data, size);
    static const fuzz::ScratchFolder scratch("props");
    // The folder is static and shared by all inputs, so files of the last one must go before
    // loading.
    scratch.reset();
    scratch.write("a/prop.json", text);
    scratch.write("m/prop.json", kGoodFile);
    scratch.write("index.json", text);

    const auto decoded = MacPropDefinition::decode(text);
    if (decoded) {
        FUZZ_CHECK(MacPropDefinition::fromJson(decoded->toJson()) == decoded);
        checkGeometry(*decoded);
    }
    const auto index = MacPropIndexDocument::decode(text);
    if (index) FUZZ_CHECK(MacPropIndexDocument::fromJson(index->toJson()) == index);

    const auto loaded = MacPropDefinitionLoader::loadDefinitions(scratch.path());
    // The good file always loads. An input that also uses the id "m" adds nothing to the set, and
    // the loader must still return one definition.
    std::set<std::string> expectedIDs = {"m"};
    // A file past the size limit is skipped unread.
    const bool readable = size <= MacPropDefinitionLoader::kMaxPropFileBytes;
    if (decoded && readable) expectedIDs.insert(decoded->id);
    std::set<std::string> ids;
    // insert reports a repeated id, which the finished set alone would hide.
    for (const auto& d : loaded) FUZZ_CHECK(ids.insert(d.id).second);
    FUZZ_CHECK(ids == expectedIDs);

    for (const auto& d : loaded) {
        // "m" sorts after "a", so the good file keeps its id.
        if (d.id == "m") {
            FUZZ_CHECK(d == *MacPropDefinition::decode(kGoodFile));
            continue;
        }
        MacPropDefinition asWritten = d;
        // The loader may change the picture's path, so that field is taken from the decoded input
        // before the rest is compared. decoded is set here: the ids matched expectedIDs, and an id
        // other than "m" can only come from it.
        asWritten.customImageFile = decoded->customImageFile;
        FUZZ_CHECK(asWritten == *decoded);
        // A picture is named only when it is a regular file inside the folder.
        if (d.customImageFile && !d.customImageFile->empty()) {
            // canonical resolves links in the scratch path, and the closing slash keeps a sibling
            // folder such as "props2" from matching "props".
            FUZZ_CHECK(d.customImageFile->starts_with(std::filesystem::canonical(scratch.path()).string() + "/"));
            FUZZ_CHECK(std::filesystem::is_regular_file(*d.customImageFile));
        }
    }

    // Listing order: the index's ids first (once each, when loaded), then the rest by id.
    std::vector<std::string> expectedOrder;
    // index.json holds the same text, so the same size test decides whether its order counts.
    if (index && readable) {
        for (const auto& entry : index->props) {
            if (ids.contains(entry.id) && std::ranges::find(expectedOrder, entry.id) == expectedOrder.end()) {
                expectedOrder.push_back(entry.id);
            }
        }
    }
    // A std::set runs in sorted order. With "k" and "m" loaded and an index of m, zz, m the result
    // is m, k.
    for (const auto& id : ids) {
        if (std::ranges::find(expectedOrder, id) == expectedOrder.end()) expectedOrder.push_back(id);
    }
    std::vector<std::string> order;
    for (const auto& d : loaded) order.push_back(d.id);
    FUZZ_CHECK(order == expectedOrder);
    return 0;
}
