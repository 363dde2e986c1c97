/*
 * Loads the typing clips, their named segments, the props and the scale they share, then attaches
 * the layers manifest. Decoding is strict and all or nothing; after it, clips with unusable
 * numbers or a missing movie are skipped singly. The scale has to be worked out first because it
 * is copied into the props and into each clip. The finished maps are all keyed by clip id, and the
 * query methods only read them.
 */
#include "clips/Diz77TypingManifest.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "clips/ClipMath.hpp"
#include "clips/Diz77ClipManifestFile.hpp"
#include "clips/StrictJson.hpp"
#include "platform/ResourceFolder.hpp"

namespace nappaw {

namespace {

using clipjson::Fields;
using clipmath::clampInt;

constexpr std::string_view kLayersFileName = "riz77i_typing_layers.json";

struct RawSegment {
    std::int64_t from = 0;
    std::int64_t to = 0;
    std::optional<bool> reverse;
    std::optional<std::int64_t> activeStart;
    std::optional<std::int64_t> activeEnd;
};

struct RawClip : Diz77MovieEntryFields {
    std::vector<std::pair<std::string, RawSegment>> segments;
    std::optional<std::int64_t> scrubCenter;
    std::optional<std::vector<std::int64_t>> exits;
};

struct RawProps {
    std::string file;
    double width = 0;
    double height = 0;
    double anchorX = 0;
    double footY = 0;
};

struct RawFile {
    double sitHeight = 0;
    std::optional<double> referenceSitHeight;
    std::optional<double> scaleToRaz77;
    std::optional<RawProps> props;
    std::vector<RawClip> clips;
};

bool decodeClip(const nlohmann::json& value, RawClip& clip) {
    Fields f(value);
    // Reads the shared movie fields through the same Fields object, so the final ok() covers them
    // together with the keys read here.
    clip.read(f);
    if (const auto* segments = f.optObject("segments")) {
        for (const auto& [name, segment] : segments->items()) {
            Fields s(segment);
            RawSegment raw;
            raw.from = s.integer("from");
            raw.to = s.integer("to");
            raw.reverse = s.optBoolean("reverse");
            raw.activeStart = s.optInteger("activeStart");
            raw.activeEnd = s.optInteger("activeEnd");
            if (!s.ok()) return false;
            clip.segments.emplace_back(name, raw);
        }
    }
    clip.scrubCenter = f.optInteger("scrubCenter");
    clip.exits = f.optIntegers("exits");
    return f.ok();
}

std::optional<RawFile> decodeFile(std::string_view text) {
    const auto root = clipjson::parse(text);
    if (!root) return std::nullopt;
    Fields f(*root);
    RawFile file;
    file.sitHeight = f.number("sitHeight");
    f.optNumber("sitDisplayRatio");  // read and not used, but must be a number
    file.referenceSitHeight = f.optNumber("referenceSitHeight");
    file.scaleToRaz77 = f.optNumber("scaleToRaz77");
    if (const auto* props = f.optObject("props")) {
        Fields p(*props);
        RawProps raw;
        raw.file = p.string("file");
        raw.width = p.number("width");
        raw.height = p.number("height");
        raw.anchorX = p.number("anchorX");
        raw.footY = p.number("footY");
        // Props may be absent, but a props object with a bad field rejects the whole text, clips
        // included.
        if (!p.ok()) return std::nullopt;
        file.props = std::move(raw);
    }
    const auto* clips = f.array("clips");
    if (!f.ok() || !clips) return std::nullopt;
    for (const auto& value : *clips) {
        RawClip clip;
        if (!decodeClip(value, clip)) return std::nullopt;
        file.clips.push_back(std::move(clip));
    }
    return file;
}

// Each bound is clamped against the one set just before it, so the order of these lines matters.
// With last 49, a segment from 10 to 80 without active frames becomes 10 to 49, active over the
// same span. Reversed ends are not swapped: from 30 to 12 collapses to the single frame 30.
Diz77TypingSegment clampedSegment(const RawSegment& raw, std::int64_t last) {
    Diz77TypingSegment s;
    s.from = clampInt(raw.from, 0, last);
    s.to = clampInt(raw.to, s.from, last);
    s.activeStart = raw.activeStart ? clampInt(*raw.activeStart, s.from, s.to) : s.from;
    s.activeEnd = raw.activeEnd ? clampInt(*raw.activeEnd, s.activeStart, s.to) : s.to;
    s.reverse = raw.reverse.value_or(false);
    return s;
}

}  // namespace

Diz77TypingManifest Diz77TypingManifest::load(const ResourceFolder* folder, std::string_view fileName,
                                              MovieCheck movieCheck) {
    Diz77TypingManifest manifest;
    const bool check = movieCheck == MovieCheck::require;
    const auto text = folder ? folder->readText(fileName, {}) : std::nullopt;
    const auto file = text ? decodeFile(*text) : std::nullopt;
    if (file) {
        if (file->scaleToRaz77) {
            // A written scale wins over the sit heights, and is held to at least 0.1 so it can't
            // be zero or negative.
            manifest.scaleToRaz77 = std::max(*file->scaleToRaz77, 0.1);
        } else {
            // Both heights are raised to at least 1, which keeps the division away from zero and
            // the result positive. Without a reference, a sitHeight of 846 gives 423 / 846 = 0.5.
            const double reference = file->referenceSitHeight ? std::max(*file->referenceSitHeight, 1.0) : 423.0;
            manifest.scaleToRaz77 = reference / std::max(file->sitHeight, 1.0);
        }

        if (file->props && (!check || clipfiles::exists(folder, file->props->file))) {
            const auto& p = *file->props;
            manifest.propsInfo = Diz77TypingPropsInfo{p.file, clipfiles::fileURL(folder, p.file),
                                                      Size{p.width, p.height}, p.anchorX, p.footY,
                                                      manifest.scaleToRaz77};
        }

        for (const auto& raw : file->clips) {
            // Clip entries name their movie without the extension, unlike the props file, which is
            // used as written.
            const std::string movie = raw.file + ".mov";
            if (check && !clipfiles::exists(folder, movie)) continue;
            // Two frames at the least, so last is 1 or more and the clamps below have a real
            // range.
            if (raw.frames < 2 || !(raw.fps > 0)) continue;
            const std::int64_t last = raw.frames - 1;

            SegmentMap segments;
            for (const auto& [name, segment] : raw.segments)
                segments.insert_or_assign(name, clampedSegment(segment, last));

            Diz77ClipInfo info;
            info.id = raw.id;
            info.url = clipfiles::fileURL(folder, movie);
            info.frames = raw.frames;
            info.fps = raw.fps;
            info.size = Size{raw.width, raw.height};
            info.anchorX = raw.anchorX;
            info.footY = raw.footY;
            info.nativeFacingLeft = raw.nativeFacingLeft;
            // Takes the loop from the clamped segments, so it lies within the clip. This must run
            // before segments is moved into the manifest below.
            if (const auto loop = segments.find("loop"); loop != segments.end()) {
                info.loopStart = loop->second.from;
                info.loopEnd = loop->second.to;
            }
            info.scale = manifest.scaleToRaz77;
            info.exits = raw.exits;
            // An empty exits list counts as none here, which also keeps front() and back() off an
            // empty vector. Exits 12, 30, 44 make the active span 12 to 44; without exits a clip
            // of 50 frames gets 0 to 49. First and last are taken by position, not by size.
            const bool hasExits = raw.exits && !raw.exits->empty();
            info.activeStart = hasExits ? raw.exits->front() : 0;
            info.activeEnd = hasExits ? raw.exits->back() : last;

            manifest.segmentsByClipID.insert_or_assign(raw.id, std::move(segments));
            // Only clips that state a scrub centre get an entry, so a missing key in this map
            // means none was given.
            if (raw.scrubCenter)
                manifest.scrubCenterByClipID.insert_or_assign(raw.id, clampInt(*raw.scrubCenter, 0, last));
            manifest.clipsByID.insert_or_assign(raw.id, std::move(info));
        }
    }

    // Runs even when the typing text was missing or failed to decode. The layers are attached only
    // if at least one set survived loading; transitions alone are not enough.
    auto layers = Diz77TypingLayersManifest::load(folder, kLayersFileName, movieCheck);
    if (!layers.setsByClipID.empty()) manifest.layersManifest = std::move(layers);
    return manifest;
}

// Returns a copy of the clamped segment. An unknown clip and an unknown segment name both give
// nullopt.
std::optional<Diz77TypingSegment> Diz77TypingManifest::segment(std::string_view clipID,
                                                               std::string_view name) const {
    const auto clip = segmentsByClipID.find(clipID);
    if (clip == segmentsByClipID.end()) return std::nullopt;
    const auto found = clip->second.find(name);
    if (found == clip->second.end()) return std::nullopt;
    return found->second;
}

// Counts only clips that load kept, so one skipped for its movie or its numbers makes this false.
bool Diz77TypingManifest::hasClips(std::string_view first, std::string_view second) const {
    return clipsByID.contains(first) && clipsByID.contains(second);
}

}  // namespace nappaw
