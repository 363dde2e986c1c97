#pragma once
// The table of follow clips: still-frame sequences of the cat turning, nodding, tilting
// or circling its head, which the stretch window steps through to mirror the user's head
// or to demonstrate a move. Frames are bundle resources "<resourcePrefix>_<NNN>" (three
// digits, from 000). Standard C++ only, so the art generator can compile it as it stands.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nappaw {

struct FollowClipMeta {
    FollowClipMeta() = delete;

    enum class ClipSet : std::uint8_t { buds, phone };
    enum class ClipKind : std::uint8_t { yaw, pitch, roll, circle };

    static constexpr std::array<ClipSet, 2> allClipSets{ClipSet::buds, ClipSet::phone};
    static constexpr std::array<ClipKind, 4> allClipKinds{ClipKind::yaw, ClipKind::pitch,
                                                          ClipKind::roll, ClipKind::circle};

    struct ClipDescriptor {
        ClipSet set = ClipSet::buds;
        ClipKind kind = ClipKind::yaw;
        std::string directoryName;   // "Follow77Buds/Yaw"
        std::string resourcePrefix;  // "f77buds_yaw"
        int frameCount = 0;
        std::optional<int> centerFrame;  // the neutral frame; none for the circle
        bool wrapsAround = false;        // the circle: frame 0 follows the last frame

        friend bool operator==(const ClipDescriptor&, const ClipDescriptor&) = default;
    };

    // Frames of a turning, nodding or tilting clip, and its neutral (middle) frame.
    static constexpr int kAxisFrameCount = 91;
    static constexpr int kAxisCenterFrame = 45;
    // Frames of the circling clip, which wraps.
    static constexpr int kCircleFrameCount = 120;

    static ClipDescriptor descriptor(ClipKind kind, ClipSet set);
    // The four clips of one set, in kind order.
    static std::vector<ClipDescriptor> descriptors(ClipSet set);
    // The buds set first, then the phone set, each in kind order.
    static std::vector<ClipDescriptor> allDescriptors();

    // The resource name of one frame: "<prefix>_<NNN>" (the caller adds the extension).
    static std::string frameResourceName(std::string_view resourcePrefix, int frameIndex);
};

// Raw values: "buds", "phone"; "yaw", "pitch", "roll", "circle".
std::string_view rawValue(FollowClipMeta::ClipSet set);
std::string_view rawValue(FollowClipMeta::ClipKind kind);
std::optional<FollowClipMeta::ClipSet> clipSetFromRaw(std::string_view raw);
std::optional<FollowClipMeta::ClipKind> clipKindFromRaw(std::string_view raw);

}  // namespace nappaw
