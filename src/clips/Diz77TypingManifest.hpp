#pragma once
// The typing clips of the built-in cat ("riz77i_typing_clips.json"): clips at the
// keyboard and mouse props with named frame segments, scrub centres, the props picture
// and the layered typing sets. Drawn at their own pixel scale; scaleToRaz77 brings them
// to the main clips' scale.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "clips/ClipResourceFiles.hpp"
#include "clips/Diz77ClipInfo.hpp"
#include "clips/Diz77TypingLayersManifest.hpp"
#include "motion/StringHash.hpp"

namespace nappaw {

class ResourceFolder;

struct Diz77TypingPropsInfo {
    std::string file;  // as written in the manifest
    std::filesystem::path url;
    Size size;
    double anchorX = 0;
    double footY = 0;
    double scaleToRaz77 = 1;
    friend bool operator==(const Diz77TypingPropsInfo&, const Diz77TypingPropsInfo&) = default;
};

struct Diz77TypingSegment {
    std::int64_t from = 0;
    std::int64_t to = 0;  // inclusive, never below from
    bool reverse = false;
    std::int64_t activeStart = 0;  // within from … to
    std::int64_t activeEnd = 0;    // within activeStart … to
    friend bool operator==(const Diz77TypingSegment&, const Diz77TypingSegment&) = default;
};

struct Diz77TypingManifest {
    template <typename V>
    using ByID = std::unordered_map<std::string, V, TransparentStringHash, std::equal_to<>>;
    using SegmentMap = ByID<Diz77TypingSegment>;

    // Factor of a manifest that gives none: the main sit height over the typing one.
    static constexpr double kDefaultScaleToRaz77 = 423.0 / 220.0;

    ByID<Diz77ClipInfo> clipsByID;
    ByID<SegmentMap> segmentsByClipID;  // every accepted clip has an entry
    ByID<std::int64_t> scrubCenterByClipID;
    std::optional<Diz77TypingPropsInfo> propsInfo;
    std::optional<Diz77TypingLayersManifest> layersManifest;
    double scaleToRaz77 = kDefaultScaleToRaz77;

    // Never fails. Also loads "riz77i_typing_layers.json" from the same folder, whether
    // or not the clips file was usable.
    static Diz77TypingManifest load(const ResourceFolder* folder, std::string_view fileName,
                                    MovieCheck movieCheck);

    std::optional<Diz77TypingSegment> segment(std::string_view clipID, std::string_view name) const;
    bool hasClips(std::string_view first, std::string_view second) const;

    friend bool operator==(const Diz77TypingManifest&, const Diz77TypingManifest&) = default;
};

}  // namespace nappaw
