/*
 * Builds the typing layers manifest in two stages. JSON is first copied into raw structs, where
 * one missing or mistyped field rejects the whole text and leaves the manifest empty. The raw
 * entries are then filtered on their values and files, where a bad one costs only itself, and the
 * survivors are stored in maps by id. Head layers get an extra pass that orders and clamps their
 * frame numbers.
 */
#include "clips/Diz77TypingLayersManifest.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "clips/ClipMath.hpp"
#include "clips/StrictJson.hpp"
#include "platform/ResourceFolder.hpp"

namespace nappaw {

namespace {

using clipjson::Fields;
using clipmath::clampInt;
using clipmath::satAdd;
using RawHead = Diz77TypingLayersManifest::RawHead;
using RawHeadSegment = Diz77TypingLayersManifest::RawHeadSegment;

struct RawTransition {
    // The entry's member name in "transitions". It becomes the map key in load, while id and
    // baseClipID are only carried along as values.
    std::string key;
    std::string id;
    std::string baseClipID;
    std::string file;
    std::int64_t sourceFrom = 0;
    std::int64_t sourceTo = 0;
    std::int64_t frames = 0;
    double fps = 0;
};

struct RawLayer {
    std::string file;
    std::vector<double> rect;
    std::int64_t frames = 0;
    double fps = 0;
    // Tail only.
    std::optional<std::int64_t> wrapFrame;
    // Head only.
    std::optional<std::int64_t> neutralFrame;
    std::optional<std::int64_t> p2NeutralFrame;
    std::optional<bool> hasP2Acting;
    std::optional<std::int64_t> neutralCount;
    RawHead head;
};

struct RawSet {
    std::string id;
    std::string set;
    std::int64_t loopFrom = 0;
    std::int64_t loopTo = 0;
    double canvasWidth = 0;
    double canvasHeight = 0;
    std::string bodyMaskFile;
    RawLayer tail;
    RawLayer head;
};

struct RawFile {
    std::vector<RawTransition> transitions;
    std::vector<RawSet> sets;
};

// Copies the numbers without checking their order or range; headSegment does that when the spec is
// built.
bool decodeHeadSegment(const nlohmann::json& value, RawHeadSegment& out) {
    Fields f(value);
    out.from = f.integer("from");
    out.to = f.integer("to");
    out.activeStart = f.integer("activeStart");
    out.activeEnd = f.integer("activeEnd");
    out.peakFrame = f.optInteger("peakFrame");
    out.exits = f.optIntegers("exits");
    out.holdFrom = f.optInteger("holdFrom");
    out.holdTo = f.optInteger("holdTo");
    return f.ok();
}

bool decodeLayer(const nlohmann::json& value, bool isHead, RawLayer& out) {
    Fields f(value);
    out.file = f.string("file");
    out.rect = f.numbers("rect");
    out.frames = f.integer("frames");
    out.fps = f.number("fps");
    // A tail returns here, so head-only keys written on a tail are not read and can't make it
    // fail.
    if (!isHead) {
        out.wrapFrame = f.optInteger("wrapFrame");
        return f.ok();
    }
    out.neutralFrame = f.optInteger("neutralFrame");
    out.p2NeutralFrame = f.optInteger("p2NeutralFrame");
    out.hasP2Acting = f.optBoolean("hasP2Acting");
    out.neutralCount = f.optInteger("neutralCount");
    if (const auto* segments = f.optObject("segments")) {
        // Created even for an empty "segments" object, so the map can be present with no entries;
        // lookups must handle that as well as an absent map.
        auto& map = out.head.segments.emplace();
        for (const auto& [name, segment] : segments->items()) {
            RawHeadSegment decoded;
            // One bad segment fails the layer, and with it the whole decode.
            if (!decodeHeadSegment(segment, decoded)) return false;
            map.insert_or_assign(name, std::move(decoded));
        }
    }
    return f.ok();
}

std::optional<RawFile> decodeFile(std::string_view text) {
    const auto root = clipjson::parse(text);
    if (!root) return std::nullopt;
    Fields f(*root);
    RawFile file;
    if (const auto* transitions = f.optObject("transitions")) {
        for (const auto& [key, value] : transitions->items()) {
            Fields t(value);
            RawTransition raw;
            raw.key = key;
            raw.id = t.string("id");
            raw.baseClipID = t.string("baseClipId");
            raw.file = t.string("file");
            raw.sourceFrom = t.integer("sourceFrom");
            raw.sourceTo = t.integer("sourceTo");
            raw.frames = t.integer("frames");
            raw.fps = t.number("fps");
            if (!t.ok()) return std::nullopt;
            file.transitions.push_back(std::move(raw));
        }
    }
    const auto* sets = f.array("sets");
    // "sets" is required though it may be an empty list; "transitions" may be left out. The check
    // sits after both reads so that it covers either one.
    if (!f.ok() || !sets) return std::nullopt;
    for (const auto& value : *sets) {
        Fields s(value);
        RawSet raw;
        raw.id = s.string("id");
        raw.set = s.string("set");
        raw.loopFrom = s.integer("loopFrom");
        raw.loopTo = s.integer("loopTo");
        raw.canvasWidth = s.number("canvasWidth");
        raw.canvasHeight = s.number("canvasHeight");
        raw.bodyMaskFile = s.string("bodyMaskFile");
        const auto* tail = s.object("tail");
        const auto* head = s.object("head");
        if (!s.ok() || !tail || !head) return std::nullopt;
        if (!decodeLayer(*tail, false, raw.tail) || !decodeLayer(*head, true, raw.head)) return std::nullopt;
        file.sets.push_back(std::move(raw));
    }
    return file;
}

// Indexes without a check, so the caller must have made sure that there are four numbers.
Rect rectFrom(const std::vector<double>& v) { return Rect(v[0], v[1], v[2], v[3]); }

TypingHeadLayerSpec layerSpecFor(const RawLayer& head) {
    // Neutral range: the "neutral" segment's ends, else neutralCount frames from
    // neutralFrame (a count below 1 counts as 1).
    std::int64_t a = 0;
    std::int64_t b = 0;
    const RawHeadSegment* neutral = nullptr;
    if (head.head.segments) {
        const auto it = head.head.segments->find("neutral");
        if (it != head.head.segments->end()) neutral = &it->second;
    }
    if (neutral) {
        a = neutral->from;
        b = neutral->to;
    } else {
        a = head.neutralFrame.value_or(0);
        const std::int64_t count = std::max<std::int64_t>(head.neutralCount.value_or(1), 1);
        // Both ends are inclusive, hence count - 1: neutralFrame 5 with neutralCount 3 gives
        // frames 5 to 7.
        b = satAdd(a, count - 1);
    }
    TypingHeadLayerSpec spec;
    // At least one frame, so last is never negative and the range 0 to last used by the clamps
    // below is never empty.
    spec.frames = head.frames >= 2 ? head.frames : 1;
    const std::int64_t last = spec.frames - 1;
    spec.fps = std::max(head.fps, 1.0);
    // The ends may come in either order and out of range. With 10 frames, ends 12 and 8 give 8 to
    // 9; ends 12 and 15 both land on 9. neutralFrom is set first because it is the floor for
    // neutralTo.
    spec.neutralFrom = clampInt(std::min(a, b), 0, last);
    spec.neutralTo = std::max(std::min(std::max(a, b), last), spec.neutralFrom);
    spec.p2NeutralFrame = clampInt(head.p2NeutralFrame.value_or(0), 0, last);
    spec.hasP2Acting = head.hasP2Acting.value_or(false);
    spec.blink = Diz77TypingLayersManifest::headSegment(head.head, "blink");
    spec.blink2 = Diz77TypingLayersManifest::headSegment(head.head, "blink2");
    spec.glanceDown = Diz77TypingLayersManifest::headSegment(head.head, "glanceDown");
    spec.glanceScreen = Diz77TypingLayersManifest::headSegment(head.head, "glanceScreen");
    spec.halfLid = Diz77TypingLayersManifest::headSegment(head.head, "halfLid");
    return spec;
}

}  // namespace

// The segment's own ends, in either order, are the bounds for its other frames. From 20, to 10,
// active 5 to 30 and no peak become 10 to 20, active 10 to 20, peak 15. A given exits list is the
// exception: it is copied as written.
std::optional<TypingHeadSegmentSpec> Diz77TypingLayersManifest::headSegment(const RawHead& head,
                                                                           std::string_view name) {
    if (!head.segments) return std::nullopt;
    const auto it = head.segments->find(name);
    if (it == head.segments->end()) return std::nullopt;
    const RawHeadSegment& raw = it->second;

    TypingHeadSegmentSpec spec;
    const std::int64_t lo = std::min(raw.from, raw.to);
    const std::int64_t hi = std::max(raw.from, raw.to);
    spec.from = lo;
    spec.to = hi;
    spec.activeStart = clampInt(raw.activeStart, lo, hi);
    // Never before activeStart: in a segment of 10 to 20, an activeStart of 15 with an activeEnd
    // of 12 gives 15 for both.
    spec.activeEnd = std::max(std::min(raw.activeEnd, hi), spec.activeStart);
    if (raw.peakFrame) {
        spec.peakFrame = clampInt(*raw.peakFrame, lo, hi);
    } else {
        // Midpoint rounded toward zero, without overflowing the sum.
        spec.peakFrame = static_cast<std::int64_t>(
            (static_cast<__int128>(spec.activeStart) + spec.activeEnd) / 2);
    }
    // An absent list takes the ends in written order, an empty one takes them sorted. From 20 to
    // 10 gives {20, 10} when absent and {10, 20} when empty.
    if (!raw.exits) spec.exits = {raw.from, raw.to};
    else if (raw.exits->empty()) spec.exits = {lo, hi};
    else spec.exits = *raw.exits;
    // A hold needs both ends; one alone is ignored. In a segment of 10 to 20, holdFrom 25 and
    // holdTo 12 become 12 to 20. holdFrom has to be assigned first, since the next line reads it
    // as the lower limit.
    if (raw.holdFrom && raw.holdTo) {
        spec.holdFrom = clampInt(std::min(*raw.holdFrom, *raw.holdTo), lo, hi);
        spec.holdTo = std::max(std::min(std::max(*raw.holdFrom, *raw.holdTo), hi), *spec.holdFrom);
    }
    return spec;
}

// A null folder, unreadable text and a failed decode all return the same empty manifest, so
// callers can't tell them apart. Movie files are checked for existence only under
// MovieCheck::require; the checks on numbers apply in both modes.
Diz77TypingLayersManifest Diz77TypingLayersManifest::load(const ResourceFolder* folder,
                                                          std::string_view fileName,
                                                          MovieCheck movieCheck) {
    Diz77TypingLayersManifest manifest;
    if (!folder) return manifest;
    const auto text = folder->readText(fileName, {});
    if (!text) return manifest;
    const auto file = decodeFile(*text);
    if (!file) return manifest;
    const bool check = movieCheck == MovieCheck::require;

    for (const auto& raw : file->transitions) {
        if (check && !clipfiles::exists(folder, raw.file)) continue;
        // Keeps the promise that a stored transition has at least one frame and a rate above 0.
        // The negated comparison would turn away NaN as well.
        if (raw.frames < 1 || !(raw.fps > 0)) continue;
        manifest.transitionsByBaseID.insert_or_assign(
            raw.key, TransitionSpec{raw.id, raw.baseClipID, clipfiles::fileURL(folder, raw.file),
                                    raw.sourceFrom, raw.sourceTo, raw.frames, raw.fps});
    }

    for (const auto& raw : file->sets) {
        // Must come before rectFrom, which reads four elements unchecked. A rect of another length
        // passes decoding and drops just this set.
        if (raw.tail.rect.size() != 4 || raw.head.rect.size() != 4) continue;
        // A set is kept only with its mask, tail and head files all there, since one missing layer
        // would leave it incomplete.
        if (check && !(clipfiles::exists(folder, raw.bodyMaskFile) && clipfiles::exists(folder, raw.tail.file) &&
                       clipfiles::exists(folder, raw.head.file)))
            continue;
        SetSpec set;
        set.id = raw.id;
        set.set = raw.set;
        set.loopFrom = raw.loopFrom;
        set.loopTo = raw.loopTo;
        set.canvasWidth = std::max(raw.canvasWidth, 1.0);
        set.canvasHeight = std::max(raw.canvasHeight, 1.0);
        set.bodyMaskURL = clipfiles::fileURL(folder, raw.bodyMaskFile);
        set.tail = TailSpec{clipfiles::fileURL(folder, raw.tail.file), rectFrom(raw.tail.rect), raw.tail.frames,
                            raw.tail.fps, raw.tail.wrapFrame.value_or(0)};
        set.head = HeadSpec{clipfiles::fileURL(folder, raw.head.file), rectFrom(raw.head.rect), raw.head.frames,
                            raw.head.fps, layerSpecFor(raw.head)};
        // Keyed by the clip id, not the set name. If two kept sets share an id, the later one
        // replaces the earlier.
        manifest.setsByClipID.insert_or_assign(raw.id, std::move(set));
    }
    return manifest;
}

}  // namespace nappaw
