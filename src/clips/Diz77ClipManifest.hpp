#pragma once
// One character's clip library, built once from its JSON clip manifests: every clip by
// id, the size reference, hit masks, the motion slot table and, for the cat, the typing
// clips. For the cat it holds the main ("v4") and the newer v5 library at once; which one
// a motion slot prefers is read from the tuning store at each lookup.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/Geometry.hpp"
#include "characters/PetMotionSlot.hpp"
#include "clips/ClipResourceFiles.hpp"
#include "clips/Diz77ClipInfo.hpp"
#include "clips/Diz77ClipLookup.hpp"
#include "clips/Diz77TypingManifest.hpp"
#include "motion/StringHash.hpp"
#include "motion/V5MotionCatalog.hpp"

namespace nappaw {

class MacMotionParamsStore;
class ResourceFolder;
struct Diz77ClipManifestFile;

// The drawing canvas of a whole library, in points, with the foot anchor inside it.
struct Diz77ClipCanvas {
    double width = 0;
    double height = 0;
    double anchorX = 0;  // from the left edge
    double anchorY = 0;  // from the top edge
    friend bool operator==(const Diz77ClipCanvas&, const Diz77ClipCanvas&) = default;
};

// Whether the cat's typing clips are loaded with the main manifest.
enum class TypingClips { skip, load };

class Diz77ClipManifest : public Diz77ClipLookup {
public:
    // The decoded form of one manifest file, before clamps.
    using File = Diz77ClipManifestFile;
    // The leniently decoded "slots" object.
    struct LenientSlots {
        std::unordered_map<std::string, std::string> values;
        std::int64_t skipped = 0;  // entries that were not strings
    };

    using ClipMap = std::unordered_map<std::string, Diz77ClipInfo, TransparentStringHash, std::equal_to<>>;
    using MaskMap = std::unordered_map<std::string, std::vector<std::uint8_t>, TransparentStringHash, std::equal_to<>>;
    using SlotMap = std::unordered_map<PetMotionSlot, std::string>;

    double sitHeight = 423;
    double sitDisplayRatio = 0.98;
    std::int64_t maskGrid = 40;
    std::int64_t maskStride = 6;
    ClipMap clipsByID;
    SlotMap slotMap;
    bool hasExplicitSlots = false;
    ClipIDSet v5AvailableIDs;
    MaskMap masksByID;
    std::optional<Diz77TypingManifest> typingManifest;

    // The defaults: no clips, the built-in slot table.
    Diz77ClipManifest();
    // Builds from a main file and a v5 file (either may be absent or broken). Never fails.
    Diz77ClipManifest(std::optional<std::string_view> mainData, std::optional<std::string_view> v5Data,
                      const ResourceFolder* folder, MovieCheck movieCheck, TypingClips typingClips);

    // Reads fileName from the folder (no folder: the defaults). "raz77_clips.json" also
    // brings in "raz77v5_clips.json" and, with a folder, the typing clips.
    static Diz77ClipManifest load(const ResourceFolder* folder, std::string_view fileName,
                                  MovieCheck movieCheck);

    // Slot table of a manifest whose main file names no slots.
    static const SlotMap& builtInSlotTable();
    // v5 clips preferred per slot while the v5 library is on, and the alternate of
    // "posture.sitDown".
    static const SlotMap& v5PrimarySlotTable();
    static const SlotMap& v5AlternateSlotTable();

    const Diz77ClipInfo* clip(std::string_view id) const override;

    // The clip of a motion slot under the motion library in effect; a v5 slot whose clip
    // is missing falls back to the slot table and leaves a note in `notes`.
    const Diz77ClipInfo* resolvedClip(PetMotionSlot slot, const MacMotionParamsStore& params,
                                      V5FallbackNoteSet& notes) const;

    // Points per clip pixel of the library at a pet size.
    double pointsPerClipPixel(double petSize) const;
    // Where a clip's frame is drawn, relative to the pet's reference point (foot anchor
    // at x 0, foot line at y 0.47 × petSize), scaled further by m.
    Rect displayRect(const Diz77ClipInfo& clip, double petSize, double m = 1) const;
    // A canvas that holds every clip of the library at that pet size.
    Diz77ClipCanvas canvasSize(double petSize) const;
    // Mask number maskIndex (clamped to the clip's masks) as G × G cells, row by row.
    std::optional<std::vector<bool>> hitMask(std::string_view clipID, std::int64_t maskIndex) const;
    // Bytes of one mask of grid G; saturates for grids no data could fill.
    static std::int64_t bytesPerMask(std::int64_t grid);
};

}  // namespace nappaw
