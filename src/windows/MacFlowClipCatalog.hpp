#pragma once
// The flow clips: prerecorded movies of the cat "77" hanging from a window edge, kicking up
// from a ledge and climbing over the edge, drawn over the desktop in place of the pet. The
// catalog is the bundle's "raz77_flow_clips.json"; each clip names its movie by base name,
// found in the same resource folder with the extension "mov".
//
// The file is outside input: any fault (not JSON, a missing key, a wrong type, one bad
// clip) rejects the whole file with a reason, and the app then has no flow clips.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nappaw {

class ResourceFolder;

enum class MacFlowClipCatalogError {
    missing,     // no catalog file in the resource folder
    unreadable,  // the file exists but cannot be read, or is larger than we accept
    notJson,     // not JSON, or nested absurdly deep
    tooLarge,    // more clips than kMaxFlowClips
    malformed,   // a missing key or a value of the wrong type
};

struct MacFlowClipCatalogFailure {
    MacFlowClipCatalogError error = MacFlowClipCatalogError::malformed;
    std::string reason;  // names the clip and key at fault
};

class MacFlowClipCatalog {
public:
    static constexpr std::string_view kResourceName = "raz77_flow_clips";
    static constexpr std::string_view kMovieExtension = "mov";
    static constexpr std::string_view kWindowHangID = "32-window-hang";
    static constexpr std::string_view kLedgeHangKickID = "31-ledge-hang-kick";
    static constexpr std::string_view kWindowClimbUpID = "33-window-climb-up";
    // The catalog lists a handful of clips; a longer list is not ours.
    static constexpr std::size_t kMaxFlowClips = 256;

    struct Clip {
        std::string id;
        std::string name;
        std::string file;  // movie base name, extension "mov"
        std::int64_t frames = 0;
        double fps = 0;
        double durationSeconds = 0;
        std::int64_t width = 0;   // movie pixels
        std::int64_t height = 0;  // movie pixels
        std::vector<double> cropBox;
        std::optional<double> barTopY;
        std::optional<double> barTopYInCrop;  // the window edge, movie pixels from the top
        double petReferenceWidth = 0;
        double petReferenceHeight = 0;
        double footYInCrop = 0;  // stands in for barTopYInCrop when that is absent

        // The y (movie pixels from the top) that is laid on the window's top edge.
        double edgeYInCrop() const { return barTopYInCrop.value_or(footYInCrop); }
        friend bool operator==(const Clip&, const Clip&) = default;
    };

    MacFlowClipCatalog() = default;

    // The catalog text decoded; movies are not looked up (movieURL answers none).
    static std::expected<MacFlowClipCatalog, MacFlowClipCatalogFailure> decode(std::string_view json);
    // The bundle's catalog with each clip's movie looked up once (the bundle does not change
    // while we run).
    static std::expected<MacFlowClipCatalog, MacFlowClipCatalogFailure> read(const ResourceFolder& resources);
    // read(), or no clips at all on any failure (logged once).
    static MacFlowClipCatalog load(const ResourceFolder& resources);

    const std::vector<Clip>& clips() const { return clips_; }
    // The first clip with that id; none when the catalog lacks it.
    const Clip* firstClip(std::string_view id) const;
    // The movie of a clip of this catalog (compared by value); none when its movie is
    // missing or its file name is not a plain base name.
    std::optional<std::filesystem::path> movieURL(const Clip& clip) const;
    // The first clip with that id has a movie ("the id must name a playable clip").
    bool firstClipHasMovie(std::string_view id) const;
    // Some clip with that id has a movie (the flow clip counts as present).
    bool hasClipWithMovie(std::string_view id) const;

    // The fixed height of the cat in movie pixels the window clips are scaled by; none for
    // other ids.
    static std::optional<double> referenceHeight(std::string_view id);
    // "32-window-hang", "33-window-climb-up" and "31-ledge-hang-kick".
    static bool isWindowClip(std::string_view id);
    // Only "32-window-hang" loops.
    static bool loops(std::string_view id) { return id == kWindowHangID; }

    // For tests: a catalog of these clips with these movies (same order; shorter lists
    // leave the rest without a movie).
    static MacFlowClipCatalog withClips(std::vector<Clip> clips,
                                        std::vector<std::optional<std::filesystem::path>> movies);

private:
    std::vector<Clip> clips_;
    std::vector<std::optional<std::filesystem::path>> movies_;  // one per clip
};

// Whether the prerecorded hang clip can be shown: a clip "32-window-hang" with a movie.
bool hasWindowHangFlowClip(const MacFlowClipCatalog& catalog);

std::string_view describe(MacFlowClipCatalogError error);

}  // namespace nappaw
