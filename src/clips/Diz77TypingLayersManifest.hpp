#pragma once
// The layered typing sets of "riz77i_typing_layers.json": a typing clip drawn through a
// body mask with a live tail layer and head layer over it, and the tail-less transition
// movies that stand in for stretches of typing clips.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/Geometry.hpp"
#include "clips/ClipResourceFiles.hpp"
#include "clips/TypingHeadLayerSpec.hpp"
#include "motion/StringHash.hpp"

namespace nappaw {

class ResourceFolder;

struct Diz77TypingLayersManifest {
    struct TailSpec {
        std::filesystem::path url;
        Rect rect;  // canvas pixels, y down from the canvas top
        std::int64_t frames = 0;
        double fps = 0;
        std::int64_t wrapFrame = 0;
        friend bool operator==(const TailSpec&, const TailSpec&) = default;
    };

    struct HeadSpec {
        std::filesystem::path url;
        Rect rect;
        std::int64_t frames = 0;  // as written; layerSpec holds the clamped count
        double fps = 0;
        TypingHeadLayerSpec layerSpec;
        friend bool operator==(const HeadSpec&, const HeadSpec&) = default;
    };

    struct SetSpec {
        std::string id;   // the typing clip the set renders
        std::string set;  // the set's name
        std::int64_t loopFrom = 0;
        std::int64_t loopTo = 0;
        double canvasWidth = 1;  // at least 1
        double canvasHeight = 1;
        std::filesystem::path bodyMaskURL;
        TailSpec tail;
        HeadSpec head;
        friend bool operator==(const SetSpec&, const SetSpec&) = default;
    };

    struct TransitionSpec {
        std::string id;
        std::string baseClipID;
        std::filesystem::path url;
        std::int64_t sourceFrom = 0;
        std::int64_t sourceTo = 0;
        std::int64_t frames = 1;  // at least 1
        double fps = 1;           // above 0
        friend bool operator==(const TransitionSpec&, const TransitionSpec&) = default;
    };

    // A head segment object as written, before defaults and clamping.
    struct RawHeadSegment {
        std::int64_t from = 0;
        std::int64_t to = 0;
        std::int64_t activeStart = 0;
        std::int64_t activeEnd = 0;
        std::optional<std::int64_t> peakFrame;
        std::optional<std::vector<std::int64_t>> exits;
        std::optional<std::int64_t> holdFrom;
        std::optional<std::int64_t> holdTo;
    };
    // A head's "segments" object as written (absent when the head has none).
    struct RawHead {
        std::optional<std::map<std::string, RawHeadSegment, std::less<>>> segments;
    };

    using SetMap = std::unordered_map<std::string, SetSpec, TransparentStringHash, std::equal_to<>>;
    using TransitionMap =
        std::unordered_map<std::string, TransitionSpec, TransparentStringHash, std::equal_to<>>;

    SetMap setsByClipID;
    TransitionMap transitionsByBaseID;

    // Never fails: a missing or broken file gives an empty manifest, bad entries are left
    // out one by one.
    static Diz77TypingLayersManifest load(const ResourceFolder* folder, std::string_view fileName,
                                          MovieCheck movieCheck);
    // The named head segment after defaults and clamping; none when the head has no
    // segment of that name.
    static std::optional<TypingHeadSegmentSpec> headSegment(const RawHead& head, std::string_view name);

    friend bool operator==(const Diz77TypingLayersManifest&, const Diz77TypingLayersManifest&) = default;
};

}  // namespace nappaw
