/*
 * Builds a clip library from manifest texts, then answers lookups on it: the clip of a motion
 * slot, where a frame is drawn, and which cells of a mask are set. The constructor decodes the
 * main file first, because its sit height and mask grid are needed to scale the v5 clips and count
 * their masks. Diz77ClipInfo::make() fills the clip, mask and v5 id tables for both files, and
 * typing clips are added last. The lookups are const and read those shared tables; the slot table
 * stores ids, so a slot can name a clip that was not loaded.
 */
#include "clips/Diz77ClipManifest.hpp"

#include <algorithm>
#include <cmath>

#include "clips/ClipMath.hpp"
#include "clips/Diz77ClipManifestFile.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "platform/ResourceFolder.hpp"

namespace nappaw {

namespace {

constexpr std::string_view kCatMainFile = "raz77_clips.json";
constexpr std::string_view kCatV5File = "raz77v5_clips.json";
constexpr std::string_view kTypingClipsFile = "riz77i_typing_clips.json";

// Library clips of v5 are drawn this many library clip pixels further right.
constexpr double kV5ShiftClipPixels = 17;

Diz77ClipManifest::SlotMap slotTable(std::initializer_list<std::pair<PetMotionSlot, std::string_view>> rows) {
    Diz77ClipManifest::SlotMap table;
    for (const auto& [slot, id] : rows) table.emplace(slot, std::string(id));
    return table;
}

// The result views the string stored in the table, so the table must outlive it and the entry must
// stay unchanged.
std::optional<std::string_view> lookupSlot(const Diz77ClipManifest::SlotMap& table, PetMotionSlot slot) {
    const auto it = table.find(slot);
    if (it == table.end()) return std::nullopt;
    return it->second;
}

}  // namespace

// Runs once per decoded file and adds to what the manifest already holds. An entry whose id is
// already present replaces the earlier record, so a v5 clip wins over a main clip with the same
// id.
void Diz77ClipInfo::make(const Diz77ClipManifestFile& file, bool isV5Library, const ResourceFolder* folder,
                         MovieCheck movieCheck, std::int64_t maskGrid, double libraryScale,
                         Diz77ClipManifest& manifest) {
    // The caller passes the manifest's own grid for both files, since hitMask() later unpacks the
    // masks with that grid. The result is at least 1, so the division below is valid.
    const std::int64_t bytesPerMask = Diz77ClipManifest::bytesPerMask(maskGrid);
    for (const auto& entry : file.clips) {
        const std::string movie = entry.file + ".mov";
        // Rejected entries are skipped before anything is stored, so an earlier clip with the same
        // id survives.
        if (movieCheck == MovieCheck::require && !clipfiles::exists(folder, movie)) continue;
        // The negated test also rejects a NaN rate, which fps <= 0 would let through.
        if (entry.frames < 2 || !(entry.fps > 0)) continue;

        Diz77ClipInfo c;
        c.maskCount = 0;
        if (entry.masks) {
            // Masks that fail to decode do not reject the clip. Its maskCount stays 0, and
            // hitMask() then gives no mask for it.
            if (auto bytes = decodeStrictBase64(*entry.masks)) {
                // Counts whole masks and ignores a partial one at the end: with grid 40 a mask
                // takes 200 bytes, so 450 bytes hold 2. The count in the file can lower this
                // number but not raise it.
                std::int64_t count = static_cast<std::int64_t>(bytes->size()) / bytesPerMask;
                if (entry.maskCount) count = std::min(count, *entry.maskCount);
                c.maskCount = count;
                manifest.masksByID.insert_or_assign(entry.id, std::move(*bytes));
            }
        }

        c.id = entry.id;
        c.url = clipfiles::fileURL(folder, movie);
        c.frames = entry.frames;
        c.fps = entry.fps;
        c.size = Size{entry.width, entry.height};
        c.anchorX = entry.anchorX;
        c.footY = entry.footY;
        c.nativeFacingLeft = entry.nativeFacingLeft;
        if (entry.walk) {
            c.loopStart = entry.walk->loopStart;
            c.loopEnd = entry.walk->loopEnd;
            c.dx = entry.walk->dx;
            c.screenX = entry.walk->screenX.value_or(std::vector<double>{});
            c.cyclePx = entry.walk->cyclePx;
            c.cycleFrames = entry.walk->cycleFrames;
            c.walkStartEnd = entry.walk->walkStartEnd;
            c.walkStopStart = entry.walk->walkStopStart;
        }
        c.takeoffFrame = entry.takeoffFrame;
        c.takeoffStartFrame = entry.takeoffStartFrame;
        c.landFrame = entry.landFrame;
        // The lower limit applies to the clip's own scale, before the library factor: 0.01 in a
        // library of factor 0.5 becomes 0.05 × 0.5 = 0.025.
        c.scale = (entry.scale ? std::max(*entry.scale, 0.05) : 1.0) * libraryScale;
        c.holdBottomBelowFoot = entry.holdBottomBelowFoot;
        c.takeoffFootOffsetX = entry.takeoffFootOffsetX;
        c.landContactOffsetX = entry.landContactOffsetX;
        c.holdFrame = entry.holdFrame;
        c.landEndFrame = entry.landEndFrame;
        c.fullEndFrame = entry.fullEndFrame;
        c.fullEndOffsetX = entry.fullEndOffsetX;
        c.fullEndOffsetY = entry.fullEndOffsetY;
        c.frameScale = entry.frameScale.value_or(std::vector<double>{});
        c.activeStart = entry.activeStart;
        c.activeEnd = entry.activeEnd;
        c.exits = entry.exits;
        c.footSpan = entry.footSpan;
        c.endTailSide = entry.endTailSide;
        c.mirrorSwapFrame = entry.mirrorSwapFrame;
        c.liftoffFrame = entry.liftoffFrame;
        c.touchdownFrame = entry.touchdownFrame;
        c.apexFrame = entry.apexFrame;
        c.crouchStartFrame = entry.crouchStartFrame;
        c.pushoffStartFrame = entry.pushoffStartFrame;
        c.footTrack = entry.footTrack;
        c.landingFloorClamp = entry.landingFloorClamp;
        c.settleStartFrame = entry.settleStartFrame;
        c.settleStartOffsetX = entry.settleStartOffsetX;
        c.endsInSit = entry.endsInSit.value_or(false);
        c.startHub = entry.startHub ? motionHubFromRawValue(*entry.startHub) : std::nullopt;
        c.endHub = entry.endHub ? motionHubFromRawValue(*entry.endHub) : std::nullopt;
        c.isLoopClip = entry.loop.value_or(false);
        c.targetRate = entry.targetRate;
        c.pendingReview = entry.pendingReview.value_or(false);
        // A clip of the main file counts as v5 too when both of its hubs are known. The flag makes
        // it eligible in resolvedClip() and shifts it in displayRect().
        c.isV5 = isV5Library || (c.startHub && c.endHub);

        // The id has to be recorded before the record is moved into the map below.
        if (c.isV5) manifest.v5AvailableIDs.insert(c.id);
        manifest.clipsByID.insert_or_assign(c.id, std::move(c));
    }
}

Diz77ClipManifest::Diz77ClipManifest() : slotMap(builtInSlotTable()) {}

// Delegating to the default constructor sets every default first. A main file that is absent or
// broken therefore leaves the built-in slots and sizes in place, and the v5 clips still load
// against them.
Diz77ClipManifest::Diz77ClipManifest(std::optional<std::string_view> mainData,
                                     std::optional<std::string_view> v5Data, const ResourceFolder* folder,
                                     MovieCheck movieCheck, TypingClips typingClips)
    : Diz77ClipManifest() {
    if (typingClips == TypingClips::load) {
        auto typing = Diz77TypingManifest::load(folder, kTypingClipsFile, movieCheck);
        // An engaged typingManifest therefore holds at least one clip.
        if (!typing.clipsByID.empty()) typingManifest = std::move(typing);
    }

    const auto main = mainData ? Diz77ClipManifestFile::decode(*mainData) : std::nullopt;
    if (main) {
        // Slots in the file replace the built-in table as a whole instead of being merged into it.
        // A slot the file omits, or gives an unknown name or an empty id, has no entry afterwards.
        if (main->slots) {
            slotMap.clear();
            for (const auto& [name, clipID] : main->slots->values) {
                const auto slot = petMotionSlotFromRawValue(name);
                if (slot && !clipID.empty()) slotMap[*slot] = clipID;
            }
        }
        // Also turns NaN into 1. The height is a divisor in pointsPerClipPixel(), so it must not
        // be 0.
        sitHeight = main->sitHeight >= 1 ? main->sitHeight : 1;
        double ratio = main->sitDisplayRatio.value_or(0.98);
        // NaN is caught by hand because std::max would pass it on; the ratio ends within 0.2 …
        // 1.2.
        ratio = std::isnan(ratio) ? 0.2 : std::max(ratio, 0.2);
        sitDisplayRatio = ratio >= 1.2 ? 1.2 : ratio;
        // Grid and sizes must be final before make() runs below, which counts masks with this
        // grid.
        maskGrid = std::max<std::int64_t>(main->maskGrid, 8);
        maskStride = std::max<std::int64_t>(main->maskStride, 1);
        hasExplicitSlots = main->slots.has_value();
        Diz77ClipInfo::make(*main, main->libraryVersion == "v5", folder, movieCheck, maskGrid, 1.0, *this);
    }

    if (const auto v5 = v5Data ? Diz77ClipManifestFile::decode(*v5Data) : std::nullopt) {
        // Brings v5 clips to the pixel size of the main library: with sit heights of 423 here and
        // 846 in the v5 file the factor is 0.5. Without a main file the default height is the
        // reference.
        const double libraryScale = sitHeight / std::max(v5->sitHeight, 1.0);
        Diz77ClipInfo::make(*v5, true, folder, movieCheck, maskGrid, libraryScale, *this);
    }

    // Typing clips never replace a main or v5 clip of the same id.
    if (typingManifest)
        for (const auto& [id, record] : typingManifest->clipsByID) clipsByID.try_emplace(id, record);
}

Diz77ClipManifest Diz77ClipManifest::load(const ResourceFolder* folder, std::string_view fileName,
                                          MovieCheck movieCheck) {
    const auto mainData = folder ? folder->readText(fileName, {}) : std::nullopt;
    std::optional<std::string> v5Data;
    bool loadTyping = false;
    if (fileName == kCatMainFile) {
        v5Data = folder ? folder->readText(kCatV5File, {}) : std::nullopt;
        loadTyping = folder != nullptr;
    }
    // The views point into the two local strings, which therefore have to live until the
    // constructor is done.
    return Diz77ClipManifest(mainData ? std::optional<std::string_view>(*mainData) : std::nullopt,
                             v5Data ? std::optional<std::string_view>(*v5Data) : std::nullopt, folder, movieCheck,
                             loadTyping ? TypingClips::load : TypingClips::skip);
}

// Built on the first call and kept until the program ends, so views into it stay valid.
const Diz77ClipManifest::SlotMap& Diz77ClipManifest::builtInSlotTable() {
    static const SlotMap table = slotTable({
        {PetMotionSlot::walkIn, "w1"},
        {PetMotionSlot::walkOut, "w2"},
        {PetMotionSlot::walkLoop, "w1"},
        {PetMotionSlot::walkLegacy, "walk"},
        {PetMotionSlot::standUp, "sittostand"},
        {PetMotionSlot::sitDown, "standtosit"},
        {PetMotionSlot::sitDownRight, "t5"},
        {PetMotionSlot::jumpBigUp, "j1"},
        {PetMotionSlot::jumpSmallUp, "j0a"},
        {PetMotionSlot::jumpDown, "j2"},
        {PetMotionSlot::jumpStepDown, "j0b"},
        {PetMotionSlot::jumpLand, "j3"},
        {PetMotionSlot::ledgeGrab, "31-ledge-hang-kick"},
        {PetMotionSlot::fallHold, "fallair"},
        {PetMotionSlot::fallDive, "fallair"},
        {PetMotionSlot::fallLand, "fallland"},
    });
    return table;
}

// Slots without a row here, such as walkIn or ledgeGrab, go through the slot table even while v5
// is on, and leave no note.
const Diz77ClipManifest::SlotMap& Diz77ClipManifest::v5PrimarySlotTable() {
    static const SlotMap table = slotTable({
        {PetMotionSlot::walkLoop, "loco.walkR"},
        {PetMotionSlot::walkLegacy, "loco.walkR"},
        {PetMotionSlot::standUp, "tr.sitToStandR"},
        {PetMotionSlot::sitDown, "tr.standLToSit"},
        {PetMotionSlot::sitDownRight, "tr.standRToSit"},
        {PetMotionSlot::jumpBigUp, "jump.big"},
        {PetMotionSlot::jumpSmallUp, "jump.up.m"},
        {PetMotionSlot::jumpDown, "jump.down.m"},
        {PetMotionSlot::jumpStepDown, "jump.down.s"},
        {PetMotionSlot::fallHold, "fall.air"},
        {PetMotionSlot::fallDive, "fall.air"},
        {PetMotionSlot::fallLand, "fall.land"},
    });
    return table;
}

const Diz77ClipManifest::SlotMap& Diz77ClipManifest::v5AlternateSlotTable() {
    static const SlotMap table = slotTable({{PetMotionSlot::sitDown, "tr.standRToSit"}});
    return table;
}

// The pointer refers to the record inside clipsByID, so it is valid as long as that entry stays in
// the map.
const Diz77ClipInfo* Diz77ClipManifest::clip(std::string_view id) const {
    const auto it = clipsByID.find(id);
    return it == clipsByID.end() ? nullptr : &it->second;
}

// Tries the primary v5 clip, then the alternate, then the slot table. Without the v5 setting, any
// v5 clip or a v5 row for the slot, it goes straight to the slot table. The result is null when
// the last step finds no clip either.
const Diz77ClipInfo* Diz77ClipManifest::resolvedClip(PetMotionSlot slot, const MacMotionParamsStore& params,
                                                     V5FallbackNoteSet& notes) const {
    const auto fromSlotTable = [&]() -> const Diz77ClipInfo* {
        const auto id = lookupSlot(slotMap, slot);
        return id ? clip(*id) : nullptr;
    };
    const auto primary = lookupSlot(v5PrimarySlotTable(), slot);
    if (params.motionLibrary() != MotionLibraryVersion::v5 || v5AvailableIDs.empty() || !primary)
        return fromSlotTable();

    const auto v5Clip = [&](std::string_view id) -> const Diz77ClipInfo* {
        // Checking the id set keeps a main or typing clip that merely shares the id from passing
        // as a v5 clip.
        return v5AvailableIDs.contains(id) ? clip(id) : nullptr;
    };
    if (const auto* found = v5Clip(*primary)) return found;
    if (const auto alternate = lookupSlot(v5AlternateSlotTable(), slot))
        if (const auto* found = v5Clip(*alternate)) return found;
    const auto fallbackID = lookupSlot(slotMap, slot);
    const auto* fallback = fallbackID ? clip(*fallbackID) : nullptr;
    if (!fallback) return nullptr;
    // Reached only when a replacement was found. With the built-in table, sitDown leaves "v5:
    // fallback tr.standLToSit -> standtosit"; the note names the primary even if an alternate was
    // tried as well.
    notes.insert("v5: fallback " + std::string(*primary) + " -> " + std::string(*fallbackID));
    return fallback;
}

double Diz77ClipManifest::pointsPerClipPixel(double petSize) const {
    return sitDisplayRatio * petSize / sitHeight;
}

Rect Diz77ClipManifest::displayRect(const Diz77ClipInfo& c, double petSize, double m) const {
    const double k = pointsPerClipPixel(petSize);
    const double s = k * c.scale * m;
    // For a clip that natively faces left the anchor is measured from the right edge, as in a
    // mirrored frame. Width 300 and anchor 100 put the left edge at −200 instead of −100.
    const double x0 = c.nativeFacingLeft ? -(c.size.width - c.anchorX) : -c.anchorX;
    // The v5 shift uses k rather than s, so neither the clip's scale nor m changes it.
    const double x = x0 * s + (c.isV5 ? kV5ShiftClipPixels * k : 0);
    // The foot line sits at 0.47 × petSize below the reference point, whatever the
    // library's display ratio.
    const double y = 0.98 * petSize * 0.5 - 0.02 * petSize - c.footY * s;
    return Rect(x, y, c.size.width * s, c.size.height * s);
}

// Sizes hold for displayRect() with m = 1. An empty library at pet size 100 gives 60, 100 and 4,
// each plus 2 points of margin: a canvas of 124 × 108 with its anchor at (62, 102).
Diz77ClipCanvas Diz77ClipManifest::canvasSize(double petSize) const {
    const double k = pointsPerClipPixel(petSize);
    double halfWidth = 0.6 * petSize;
    double above = petSize;
    double below = 4;
    // A value that is not a number never wins a comparison, so it keeps the maximum.
    const auto raise = [](double& current, double candidate) {
        if (candidate > current) current = candidate;
    };
    for (const auto& [id, c] : clipsByID) {
        const double t = k * c.scale;
        // Takes the wider side of the anchor, so the frame fits whichever way it faces, and the
        // canvas is symmetric about the anchor.
        raise(halfWidth, std::max(c.anchorX, c.size.width - c.anchorX) * t + (c.isV5 ? kV5ShiftClipPixels * k : 0));
        raise(above, c.footY * t);
        raise(below, (c.size.height - c.footY) * t);
    }
    const double hw = std::ceil(halfWidth) + 2;
    const double a = std::ceil(above) + 2;
    const double b = std::ceil(below) + 2;
    return Diz77ClipCanvas{2 * hw, a + b, hw, a};
}

std::int64_t Diz77ClipManifest::bytesPerMask(std::int64_t grid) {
    // Beyond this side the cell count overflows; no file could hold such a mask anyway.
    constexpr std::int64_t kLargestSide = 3'037'000'499;  // floor(sqrt(2^63 − 1))
    const std::int64_t g = std::max<std::int64_t>(grid, 1);
    if (g > kLargestSide) return INT64_MAX;
    // Rounds up to whole bytes, so each mask starts on a byte boundary: grid 40 takes 200 bytes,
    // and grid 9 has 81 bits and takes 11.
    return (g * g + 7) / 8;
}

std::optional<std::vector<bool>> Diz77ClipManifest::hitMask(std::string_view clipID, std::int64_t maskIndex) const {
    const auto bytes = masksByID.find(clipID);
    const auto* record = clip(clipID);
    if (bytes == masksByID.end() || !record || record->maskCount <= 0) return std::nullopt;
    const std::int64_t grid = maskGrid;
    const std::int64_t perMask = bytesPerMask(grid);
    const std::int64_t q = clipmath::clampInt(maskIndex, 0, record->maskCount - 1);
    const auto& data = bytes->second;
    // Computed in 128 bits because the product can exceed 64. This test must precede the narrowing
    // casts and the reads below, which rely on it.
    if (static_cast<__int128>(data.size()) < (static_cast<__int128>(q) + 1) * perMask) return std::nullopt;

    // The check above bounds grid × grid by the stored bits.
    const auto cells = static_cast<std::size_t>(grid * grid);
    const auto base = static_cast<std::size_t>(q * perMask);
    std::vector<bool> mask(cells);
    // The highest bit of a byte is the leftmost cell. With grid 40, cell 41 (row 1, column 1) is
    // in byte 5, shifted right by 6.
    for (std::size_t i = 0; i < cells; ++i) mask[i] = (data[base + i / 8] >> (7 - i % 8)) & 1;
    return mask;
}

}  // namespace nappaw
