/*
 * Decodes the JSON text of a clip manifest into plain structs, and the Base64 text of its masks
 * into bytes. Decoding is all or nothing: each decoder reads its fields in turn and tests ok() at
 * the end, and a single bad clip discards the file. The slots object is the exception, since its
 * unusable entries are merely counted. Values are passed on as written; limits and defaults are
 * applied when Diz77ClipManifest is built from the result. Masks stay text here until
 * Diz77ClipInfo::make() calls decodeStrictBase64().
 */
#include "clips/Diz77ClipManifestFile.hpp"

#include <nlohmann/json.hpp>

#include <array>

#include "clips/StrictJson.hpp"

namespace nappaw {

// Reports no result itself: the caller passes its own reader and must test ok() afterwards, as
// decodeClip() does.
void Diz77MovieEntryFields::read(JsonFields& f) {
    id = f.string("id");
    file = f.string("file");
    frames = f.integer("frames");
    fps = f.number("fps");
    width = f.number("width");
    height = f.number("height");
    anchorX = f.number("anchorX");
    footY = f.number("footY");
    nativeFacingLeft = f.boolean("nativeFacingLeft");
}

namespace {

using clipjson::Fields;

// On false, out may be partly filled and must be discarded; the same holds for the other decoders
// that fill an out parameter.
bool decodeFootTrack(const nlohmann::json& value, Diz77ClipInfo::FootTrack& out) {
    Fields f(value);
    out.startFrame = f.integer("startFrame");
    out.stride = f.integer("stride");
    out.dx = f.numbers("dx");
    out.dy = f.numbers("dy");
    return f.ok();
}

bool decodeFloorClamp(const nlohmann::json& value, Diz77ClipInfo::FloorClampTrack& out) {
    Fields f(value);
    out.startFrame = f.integer("startFrame");
    out.stride = f.integer("stride");
    out.liftPx = f.numbers("liftPx");
    return f.ok();
}

bool decodeWalk(const nlohmann::json& value, Diz77ClipManifestFile::Walk& out) {
    Fields f(value);
    out.loopStart = f.integer("loopStart");
    out.loopEnd = f.integer("loopEnd");
    out.dx = f.numbers("dx");
    out.screenX = f.optNumbers("screenX");
    out.cyclePx = f.optNumber("cyclePx");
    out.cycleFrames = f.optInteger("cycleFrames");
    out.walkStartEnd = f.optInteger("walkStartEnd");
    out.walkStopStart = f.optInteger("walkStopStart");
    return f.ok();
}

bool decodeClip(const nlohmann::json& value, Diz77ClipManifestFile::Clip& c) {
    Fields f(value);
    c.read(f);
    c.maskCount = f.optInteger("maskCount");
    c.masks = f.optString("masks");
    if (const auto* walk = f.optObject("walk")) {
        // The nested object is read through a Fields of its own, so its failure has to be returned
        // here instead of being left to the final f.ok(). The tracks below work the same way.
        if (!decodeWalk(*walk, c.walk.emplace(Diz77ClipManifestFile::Walk{}))) return false;
    }
    c.takeoffFrame = f.optInteger("takeoffFrame");
    c.takeoffStartFrame = f.optInteger("takeoffStartFrame");
    c.landFrame = f.optInteger("landFrame");
    c.scale = f.optNumber("scale");
    c.holdFrame = f.optInteger("holdFrame");
    c.holdBottomBelowFoot = f.optNumber("holdBottomBelowFoot");
    c.takeoffFootOffsetX = f.optNumber("takeoffFootOffsetX");
    c.landContactOffsetX = f.optNumber("landContactOffsetX");
    c.landEndFrame = f.optInteger("landEndFrame");
    c.fullEndFrame = f.optInteger("fullEndFrame");
    c.fullEndOffsetX = f.optNumber("fullEndOffsetX");
    c.fullEndOffsetY = f.optNumber("fullEndOffsetY");
    c.frameScale = f.optNumbers("frameScale");
    c.activeStart = f.optInteger("activeStart");
    c.activeEnd = f.optInteger("activeEnd");
    c.exits = f.optIntegers("exits");
    c.footSpan = f.optNumbers("footSpan");
    c.endTailSide = f.optString("endTailSide");
    c.mirrorSwapFrame = f.optInteger("mirrorSwapFrame");
    c.liftoffFrame = f.optInteger("liftoffFrame");
    c.touchdownFrame = f.optInteger("touchdownFrame");
    c.apexFrame = f.optInteger("apexFrame");
    c.crouchStartFrame = f.optInteger("crouchStartFrame");
    c.pushoffStartFrame = f.optInteger("pushoffStartFrame");
    if (const auto* track = f.optObject("footTrack")) {
        if (!decodeFootTrack(*track, c.footTrack.emplace(Diz77ClipInfo::FootTrack{}))) return false;
    }
    if (const auto* clamp = f.optObject("landingFloorClamp")) {
        if (!decodeFloorClamp(*clamp, c.landingFloorClamp.emplace(Diz77ClipInfo::FloorClampTrack{}))) return false;
    }
    c.settleStartFrame = f.optInteger("settleStartFrame");
    c.settleStartOffsetX = f.optNumber("settleStartOffsetX");
    c.endsInSit = f.optBoolean("endsInSit");
    c.startHub = f.optString("startHub");
    c.endHub = f.optString("endHub");
    c.loop = f.optBoolean("loop");
    c.targetRate = f.optNumber("targetRate");
    c.pendingReview = f.optBoolean("pendingReview");
    return f.ok();
}

// Cannot reject the file. {"a": "w1", "b": 3} gives one value and skipped 1. A value that is no
// object gives an empty table, which still counts as slots being present and so clears the
// built-in ones.
Diz77ClipManifest::LenientSlots decodeSlots(const nlohmann::json& value) {
    Diz77ClipManifest::LenientSlots slots;
    if (!value.is_object()) {
        slots.skipped = 1;
        return slots;
    }
    for (const auto& [key, entry] : value.items()) {
        if (entry.is_string()) slots.values.insert_or_assign(key, entry.get<std::string>());
        else ++slots.skipped;
    }
    return slots;
}

}  // namespace

std::optional<Diz77ClipManifestFile> Diz77ClipManifestFile::decode(std::string_view text) {
    const auto root = clipjson::parse(text);
    if (!root) return std::nullopt;
    Fields f(*root);
    Diz77ClipManifestFile file;
    file.libraryVersion = f.optString("libraryVersion");
    file.sitHeight = f.number("sitHeight");
    file.sitDisplayRatio = f.optNumber("sitDisplayRatio");
    file.maskGrid = f.integer("maskGrid");
    file.maskStride = f.integer("maskStride");
    const auto* clips = f.array("clips");
    if (const auto* slots = f.optAny("slots")) file.slots = decodeSlots(*slots);
    // The header fields are settled before any clip is decoded, and the pointer is tested before
    // it is followed.
    if (!f.ok() || !clips) return std::nullopt;
    file.clips.reserve(clips->size());
    for (const auto& value : *clips) {
        Clip clip;
        // One bad clip rejects the whole file, so the manifest never sees part of a clip list.
        if (!decodeClip(value, clip)) return std::nullopt;
        file.clips.push_back(std::move(clip));
    }
    return file;
}

// Accepts only the standard alphabet, with length a multiple of 4 and padding at the very end;
// spaces and line breaks are refused. Empty text gives an empty vector, not a failure. "TWE="
// gives the two bytes 4D 61.
std::optional<std::vector<std::uint8_t>> decodeStrictBase64(std::string_view text) {
    // Maps each byte value to its 6 bits, with −1 for characters outside the alphabet. The table
    // is built at compile time.
    static constexpr auto kValues = [] {
        std::array<std::int8_t, 256> table{};
        table.fill(-1);
        constexpr std::string_view alphabet =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (std::size_t i = 0; i < alphabet.size(); ++i)
            table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
        return table;
    }();
    if (text.size() % 4 != 0) return std::nullopt;
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=') padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool lastGroup = i + 4 == text.size();
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const char c = text[i + k];
            // The cast matters where char is signed: a byte above 127 would otherwise give a
            // negative index.
            std::int8_t v = kValues[static_cast<unsigned char>(c)];
            // Padding counts as zero bits in the last one or two places of the last group. Any
            // other '=' keeps its −1 and fails, so "A===" is refused at its second character.
            if (c == '=' && lastGroup && k >= 4 - padding) v = 0;
            if (v < 0) return std::nullopt;
            group = group << 6 | static_cast<std::uint32_t>(v);
        }
        out.push_back(static_cast<std::uint8_t>(group >> 16));
        // Four characters make 24 bits, or three bytes. One '=' drops the last byte and two drop
        // the last two, so the zero bits put in for padding are not output as extra bytes.
        if (!(lastGroup && padding == 2)) out.push_back(static_cast<std::uint8_t>(group >> 8 & 0xFF));
        if (!(lastGroup && padding >= 1)) out.push_back(static_cast<std::uint8_t>(group & 0xFF));
    }
    return out;
}

}  // namespace nappaw
