#pragma once
// The clip manifest file as decoded, before any clamp: the schema of "raz77_clips.json",
// "raz77v5_clips.json" and "zaduvuz_clips.json". Decoding is all or nothing: a required
// key missing, null or of another type anywhere makes the whole file absent.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clips/Diz77ClipInfo.hpp"
#include "clips/Diz77ClipManifest.hpp"

namespace nappaw {

class JsonFields;

// The keys every movie entry of the clip and typing manifests must carry.
struct Diz77MovieEntryFields {
    std::string id;
    std::string file;
    std::int64_t frames = 0;
    double fps = 0;
    double width = 0;
    double height = 0;
    double anchorX = 0;
    double footY = 0;
    bool nativeFacingLeft = false;

    // Reads the nine required keys; a failure sticks in `fields`.
    void read(JsonFields& fields);
};

struct Diz77ClipManifestFile {
    struct Walk {
        std::int64_t loopStart = 0;
        std::int64_t loopEnd = 0;
        std::vector<double> dx;
        std::optional<std::vector<double>> screenX;
        std::optional<double> cyclePx;
        std::optional<std::int64_t> cycleFrames;
        std::optional<std::int64_t> walkStartEnd;
        std::optional<std::int64_t> walkStopStart;
    };

    struct Clip : Diz77MovieEntryFields {
        std::optional<std::int64_t> maskCount;
        std::optional<std::string> masks;
        std::optional<Walk> walk;
        std::optional<std::int64_t> takeoffFrame;
        std::optional<std::int64_t> takeoffStartFrame;
        std::optional<std::int64_t> landFrame;
        std::optional<double> scale;
        std::optional<std::int64_t> holdFrame;
        std::optional<double> holdBottomBelowFoot;
        std::optional<double> takeoffFootOffsetX;
        std::optional<double> landContactOffsetX;
        std::optional<std::int64_t> landEndFrame;
        std::optional<std::int64_t> fullEndFrame;
        std::optional<double> fullEndOffsetX;
        std::optional<double> fullEndOffsetY;
        std::optional<std::vector<double>> frameScale;
        std::optional<std::int64_t> activeStart;
        std::optional<std::int64_t> activeEnd;
        std::optional<std::vector<std::int64_t>> exits;
        std::optional<std::vector<double>> footSpan;
        std::optional<std::string> endTailSide;
        std::optional<std::int64_t> mirrorSwapFrame;
        std::optional<std::int64_t> liftoffFrame;
        std::optional<std::int64_t> touchdownFrame;
        std::optional<std::int64_t> apexFrame;
        std::optional<std::int64_t> crouchStartFrame;
        std::optional<std::int64_t> pushoffStartFrame;
        std::optional<Diz77ClipInfo::FootTrack> footTrack;
        std::optional<Diz77ClipInfo::FloorClampTrack> landingFloorClamp;
        std::optional<std::int64_t> settleStartFrame;
        std::optional<double> settleStartOffsetX;
        std::optional<bool> endsInSit;
        std::optional<std::string> startHub;
        std::optional<std::string> endHub;
        std::optional<bool> loop;
        std::optional<double> targetRate;
        std::optional<bool> pendingReview;
    };

    std::optional<std::string> libraryVersion;
    double sitHeight = 0;
    std::optional<double> sitDisplayRatio;
    std::int64_t maskGrid = 0;
    std::int64_t maskStride = 0;
    std::vector<Clip> clips;
    std::optional<Diz77ClipManifest::LenientSlots> slots;

    // nullopt when the text is not a whole, well-typed manifest.
    static std::optional<Diz77ClipManifestFile> decode(std::string_view text);
};

// Standard base64 with "=" padding and nothing else (no line breaks); nullopt otherwise.
std::optional<std::vector<std::uint8_t>> decodeStrictBase64(std::string_view text);

}  // namespace nappaw
