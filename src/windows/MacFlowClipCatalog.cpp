/*
 * Turns the JSON text of the clip list into a catalog and answers lookups on it. load calls read,
 * read calls decode, and decode runs decodeClip on each array entry; the first fault ends that
 * chain with an error code and a reason, which load reduces to a log line and an empty catalog.
 * Clips and movie paths live in two vectors matched by index: decode leaves every path empty and
 * read then fills in the ones it finds.
 */
#include "windows/MacFlowClipCatalog.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "base/JsonFields.hpp"
#include "base/JsonRead.hpp"
#include "base/Log.hpp"
#include "platform/ResourceFolder.hpp"

namespace nappaw {

namespace {

// A movie is named by a plain base name: no folder part, nothing the file system would
// read differently from what the catalog says.
bool isPlainBaseName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    // A slash or backslash would let the name point into another folder, and a NUL, which a JSON
    // string can carry, would cut the path short in C file calls. Dots inside a name are fine:
    // "a..b" passes, "../b" does not.
    return std::none_of(name.begin(), name.end(), [](char c) { return c == '/' || c == '\\' || c == '\0'; });
}

std::expected<MacFlowClipCatalog::Clip, std::string> decodeClip(const nlohmann::json& value, std::size_t index) {
    JsonFields f(value, "clip " + std::to_string(index));
    MacFlowClipCatalog::Clip c;
    c.id = f.string("id");
    c.name = f.string("name");
    c.file = f.string("file");
    c.frames = f.integer("frames");
    c.fps = f.number("fps");
    c.durationSeconds = f.number("durationSeconds");
    c.width = f.integer("width");
    c.height = f.integer("height");
    c.cropBox = f.numbers("cropBox");
    c.barTopY = f.optNumber("barTopY");
    c.barTopYInCrop = f.optNumber("barTopYInCrop");
    c.petReferenceWidth = f.number("petReferenceWidth");
    c.petReferenceHeight = f.number("petReferenceHeight");
    c.footYInCrop = f.number("footYInCrop");
    // One check covers all the reads above, so it has to come before the clip is handed out; a
    // clip with a failed field never leaves this function.
    if (!f.ok()) return std::unexpected(f.error());
    return c;
}

}  // namespace

std::string_view describe(MacFlowClipCatalogError error) {
    switch (error) {
        case MacFlowClipCatalogError::missing: return "missing";
        case MacFlowClipCatalogError::unreadable: return "unreadable";
        case MacFlowClipCatalogError::notJson: return "not JSON";
        case MacFlowClipCatalogError::tooLarge: return "too many clips";
        case MacFlowClipCatalogError::malformed: return "malformed";
    }
    return "malformed";
}

std::expected<MacFlowClipCatalog, MacFlowClipCatalogFailure> MacFlowClipCatalog::decode(std::string_view json) {
    auto parsed = parseJsonChecked(json);
    if (!parsed) return std::unexpected(MacFlowClipCatalogFailure{MacFlowClipCatalogError::notJson,
                                                                  std::string(nappaw::describe(parsed.error()))});
    JsonFields top(*parsed, "catalog");
    const nlohmann::json* list = top.array("clips");
    // The null test guards the dereferences below.
    if (!top.ok() || !list) return std::unexpected(MacFlowClipCatalogFailure{MacFlowClipCatalogError::malformed, top.error()});
    // Tested before any clip is decoded or memory is reserved, so an oversized list costs nothing
    // more. 256 clips pass, 257 fail.
    if (list->size() > kMaxFlowClips) {
        return std::unexpected(MacFlowClipCatalogFailure{MacFlowClipCatalogError::tooLarge,
                                                         std::to_string(list->size()) + " clips"});
    }
    MacFlowClipCatalog catalog;
    catalog.clips_.reserve(list->size());
    for (std::size_t i = 0; i < list->size(); ++i) {
        auto clip = decodeClip((*list)[i], i);
        // Clips decoded so far are dropped with the local catalog, so a caller never sees part of
        // a list.
        if (!clip) return std::unexpected(MacFlowClipCatalogFailure{MacFlowClipCatalogError::malformed, clip.error()});
        catalog.clips_.push_back(std::move(*clip));
    }
    // The lookups index movies_ with positions from clips_ without a bounds check, so both must
    // have the same length.
    catalog.movies_.assign(catalog.clips_.size(), std::nullopt);
    return catalog;
}

std::expected<MacFlowClipCatalog, MacFlowClipCatalogFailure> MacFlowClipCatalog::read(const ResourceFolder& resources) {
    // Looked up separately from reading the text, because load stays silent about a missing file
    // but logs an unreadable one.
    if (!resources.find(kResourceName, "json")) {
        return std::unexpected(MacFlowClipCatalogFailure{MacFlowClipCatalogError::missing, {}});
    }
    const auto text = resources.readText(kResourceName, "json");
    if (!text) return std::unexpected(MacFlowClipCatalogFailure{MacFlowClipCatalogError::unreadable, {}});
    auto catalog = decode(*text);
    if (!catalog) return catalog;
    for (std::size_t i = 0; i < catalog->clips_.size(); ++i) {
        const std::string& file = catalog->clips_[i].file;
        // A name that fails the test, or a movie that is not found, leaves the slot empty and is
        // no error: the clip stays in the catalog and firstClip still returns it.
        if (isPlainBaseName(file)) catalog->movies_[i] = resources.find(file, kMovieExtension);
    }
    return catalog;
}

MacFlowClipCatalog MacFlowClipCatalog::load(const ResourceFolder& resources) {
    auto catalog = read(resources);
    if (catalog) return std::move(*catalog);
    // A bundle without flow clips is a normal build; only a broken file is worth a line.
    if (catalog.error().error != MacFlowClipCatalogError::missing) {
        // A list of 300 clips logs "flow clips: raz77_flow_clips.json too many clips: 300 clips";
        // without a reason the last colon and its text are left out.
        logLine("flow clips: " + std::string(kResourceName) + ".json " + std::string(describe(catalog.error().error)) +
                (catalog.error().reason.empty() ? "" : ": " + catalog.error().reason));
    }
    return {};
}

MacFlowClipCatalog MacFlowClipCatalog::withClips(std::vector<Clip> clips,
                                                 std::vector<std::optional<std::filesystem::path>> movies) {
    MacFlowClipCatalog catalog;
    catalog.clips_ = std::move(clips);
    // Uses the size of clips_ because the parameter has already been moved from. Padding adds
    // empty slots, and surplus movies are cut off.
    movies.resize(catalog.clips_.size());
    catalog.movies_ = std::move(movies);
    return catalog;
}

const MacFlowClipCatalog::Clip* MacFlowClipCatalog::firstClip(std::string_view id) const {
    const auto it = std::find_if(clips_.begin(), clips_.end(), [&](const Clip& c) { return c.id == id; });
    // The pointer leads into this catalog's own vector, so it must not be used after the catalog
    // is gone.
    return it == clips_.end() ? nullptr : &*it;
}

std::optional<std::filesystem::path> MacFlowClipCatalog::movieURL(const Clip& clip) const {
    for (std::size_t i = 0; i < clips_.size(); ++i) {
        // The address test spares the field by field comparison for a clip taken from this
        // catalog. Of two equal clips the earlier one answers, even when the later one is passed
        // in.
        if (&clips_[i] == &clip || clips_[i] == clip) return movies_[i];
    }
    return std::nullopt;
}

bool MacFlowClipCatalog::firstClipHasMovie(std::string_view id) const {
    const Clip* clip = firstClip(id);
    // Looks no further than the first match. If two clips share an id and only the second has a
    // movie, this is false while hasClipWithMovie is true.
    return clip && movieURL(*clip).has_value();
}

bool MacFlowClipCatalog::hasClipWithMovie(std::string_view id) const {
    for (std::size_t i = 0; i < clips_.size(); ++i) {
        if (clips_[i].id == id && movies_[i]) return true;
    }
    return false;
}

std::optional<double> MacFlowClipCatalog::referenceHeight(std::string_view id) {
    // The cat is drawn 254 px tall in every window clip.
    if (isWindowClip(id)) return 254.0;
    return std::nullopt;
}

bool MacFlowClipCatalog::isWindowClip(std::string_view id) {
    return id == kWindowHangID || id == kWindowClimbUpID || id == kLedgeHangKickID;
}

bool hasWindowHangFlowClip(const MacFlowClipCatalog& catalog) {
    return catalog.hasClipWithMovie(MacFlowClipCatalog::kWindowHangID);
}

}  // namespace nappaw
