/*
 * Checks parsed JSON manifests against tables of expected keys and types, then against rules that
 * tie values together, such as frame numbers lying inside their clip. Three entry points cover the
 * clip, typing and layer manifests; they share the same object checker, file lookup and error
 * list. Problems are collected as readable strings, so one run can report many of them, and an
 * empty result means no rule was broken. The type check of an object has to come before its values
 * are read: the code compares the error count before and after, and skips the deeper checks if it
 * grew. Apart from looking up whether named files exist in the given folder, nothing outside the
 * JSON is consulted, and movies and pictures are not opened.
 */
#include "Validate.hpp"

#include <cmath>
#include <map>
#include <set>

namespace artgen {
namespace {

using json = nlohmann::ordered_json;
namespace fs = std::filesystem;

// The value kinds a manifest field can have. There is no kind for an array of objects, which is
// why the entry points check "clips" and "sets" by hand instead of through a schema entry.
enum class T { integer, number, string, boolean, object, intArray, numArray };

// Integer is stricter than number: 30 satisfies both, while 30.0 is stored as a floating value and
// passes only as a number. That makes a later get<int>() on an integer field lossless in kind. A
// JSON null matches none of the kinds.
bool hasType(const json& v, T t) {
    switch (t) {
    case T::integer: return v.is_number_integer();
    case T::number: return v.is_number();
    case T::string: return v.is_string();
    case T::boolean: return v.is_boolean();
    case T::object: return v.is_object();
    case T::intArray:
        // An empty array passes, since the loop finds no offending element. Code that indexes into
        // an array must therefore check its size itself, as the walk and rect checks do.
        if (!v.is_array()) return false;
        for (const auto& e : v)
            if (!e.is_number_integer()) return false;
        return true;
    case T::numArray:
        if (!v.is_array()) return false;
        for (const auto& e : v)
            if (!e.is_number()) return false;
        return true;
    }
    // Reached only for a value that is none of the enumerators, as each case above returns.
    return false;
}

// One row of a schema: the kind the value must have, and whether leaving the key out is an error.
// An optional key that is present must still have the right kind.
struct Field {
    T type;
    bool required;
};

using Schema = std::map<std::string, Field>;

// The keys allowed in a clip of the main and newer manifests. A key absent from this table is
// reported as unknown, so a new manifest field has to be added here before a clip can carry it.
const Schema& clipSchema() {
    // Built on the first call and then shared, so the table is not rebuilt for each clip.
    static const Schema s = {
        {"id", {T::string, true}},
        {"file", {T::string, true}},
        {"frames", {T::integer, true}},
        {"fps", {T::number, true}},
        {"width", {T::number, true}},
        {"height", {T::number, true}},
        {"anchorX", {T::number, true}},
        {"footY", {T::number, true}},
        {"nativeFacingLeft", {T::boolean, true}},
        {"maskCount", {T::integer, false}},
        {"masks", {T::string, false}},
        {"walk", {T::object, false}},
        {"takeoffFrame", {T::integer, false}},
        {"takeoffStartFrame", {T::integer, false}},
        {"landFrame", {T::integer, false}},
        {"scale", {T::number, false}},
        {"holdFrame", {T::integer, false}},
        {"holdBottomBelowFoot", {T::number, false}},
        {"takeoffFootOffsetX", {T::number, false}},
        {"landContactOffsetX", {T::number, false}},
        {"landEndFrame", {T::integer, false}},
        {"fullEndFrame", {T::integer, false}},
        {"fullEndOffsetX", {T::number, false}},
        {"fullEndOffsetY", {T::number, false}},
        {"frameScale", {T::numArray, false}},
        {"activeStart", {T::integer, false}},
        {"activeEnd", {T::integer, false}},
        {"exits", {T::intArray, false}},
        {"footSpan", {T::numArray, false}},
        {"endTailSide", {T::string, false}},
        {"mirrorSwapFrame", {T::integer, false}},
        {"liftoffFrame", {T::integer, false}},
        {"touchdownFrame", {T::integer, false}},
        {"apexFrame", {T::integer, false}},
        {"crouchStartFrame", {T::integer, false}},
        {"pushoffStartFrame", {T::integer, false}},
        {"footTrack", {T::object, false}},
        {"landingFloorClamp", {T::object, false}},
        {"settleStartFrame", {T::integer, false}},
        {"settleStartOffsetX", {T::number, false}},
        {"endsInSit", {T::boolean, false}},
        {"startHub", {T::string, false}},
        {"endHub", {T::string, false}},
        {"loop", {T::boolean, false}},
        {"targetRate", {T::number, false}},
        {"pendingReview", {T::boolean, false}},
    };
    return s;
}

// The three required keys are the ones checkClip reads to prove that the walk loop lies in the
// clip and moves; the optional ones are checked for kind only.
const Schema kWalk = {
    {"loopStart", {T::integer, true}},    {"loopEnd", {T::integer, true}},      {"dx", {T::numArray, true}},
    {"screenX", {T::numArray, false}},    {"cyclePx", {T::number, false}},      {"cycleFrames", {T::integer, false}},
    {"walkStartEnd", {T::integer, false}}, {"walkStopStart", {T::integer, false}},
};
// Only the shape of this object is checked; the lengths of dx and dy are not compared with each
// other or with the clip.
const Schema kFootTrack = {{"startFrame", {T::integer, true}},
                           {"stride", {T::integer, true}},
                           {"dx", {T::numArray, true}},
                           {"dy", {T::numArray, true}}};
const Schema kFloorClamp = {
    {"startFrame", {T::integer, true}}, {"stride", {T::integer, true}}, {"liftPx", {T::numArray, true}}};

// Names are matched exactly, including case. checkClip also compares the end hub with the literal
// "H-sit", so renaming that entry means changing both places.
const std::set<std::string> kHubs = {"H-sit",  "H-standR", "H-standL", "H-loaf",
                                     "H-curl", "H-crouch", "H-hang",   "H-fallAir"};

// Frames the code cuts at: the clip must hold the frame as an exit and end right after it.
const std::map<std::string, int> kCutFrames = {
    {"tr.sitToStandR", 138}, {"tr.turnR2L", 56},  {"tr.standLToCrouch", 53}, {"act.lookaround", 187},
    {"tr.loafToSit", 190},   {"jump.big", 101},   {"jump.down.s", 87},
};

// Shortest clips the code reads frames of.
const std::map<std::string, int> kMinFrames = {{"idle.curl", 167}, {"tb1", 261}, {"j3", 94}, {"j0a", 188}, {"k1", 426}};

// Typing clips of which the player decodes one named segment ahead and nothing else: every
// other segment of the clip must play within those frames.
const std::map<std::string, std::string> kDecodedSegment = {{"k2", "pawsOn"}, {"k4", "toMouse"}};

// Appends one message per problem and returns nothing; callers learn the outcome by comparing
// errs.size() before and after. `where` prefixes each message so that it can be traced to its
// clip, segment or set. Nested objects are checked only as being objects, and their contents need
// a call of their own.
void checkObject(const json& obj, const Schema& schema, const std::string& where, std::vector<std::string>& errs) {
    if (!obj.is_object()) {
        errs.push_back(where + ": not an object");
        // Stops here because looking up keys and walking items below makes sense only for an
        // object.
        return;
    }
    // The schema is a sorted map, so these messages come out in alphabetical key order, whereas
    // the unknown keys below follow the order of the manifest.
    for (const auto& [key, field] : schema) {
        if (!obj.contains(key)) {
            if (field.required) errs.push_back(where + ": missing \"" + key + "\"");
            // An absent key has no value to look at, and indexing a const JSON object with a
            // missing key is not allowed, so the type test must be skipped.
            continue;
        }
        if (!hasType(obj[key], field.type)) errs.push_back(where + ": \"" + key + "\" has the wrong type");
    }
    // The second pass goes the other way, from the manifest to the schema, and so catches misspelt
    // optional keys that the first pass would take for absent ones.
    for (const auto& item : obj.items())
        if (!schema.count(item.key())) errs.push_back(where + ": unknown key \"" + item.key() + "\"");
}

// Checks the text and works out the byte count without decoding it. `decoded` is written only on
// success. "TWE=" has 4 characters and one pad, giving 4 / 4 * 3 - 1 = 2 bytes; an empty string is
// valid and gives 0.
bool base64Valid(const std::string& s, size_t& decoded) {
    if (s.size() % 4 != 0) return false;
    size_t pad = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
        if (c == '=') {
            // Padding may stand only in the last two places. In an 8-character string, an '=' at
            // index 5 fails because 5 + 2 < 8, while index 6 is accepted.
            if (i + 2 < s.size()) return false;
            ++pad;
        } else if (!ok || pad) {
            // The test on `pad` rejects an ordinary character after padding, so "AB=C" fails
            // although 'C' itself is in the alphabet.
            return false;
        }
    }
    decoded = s.size() / 4 * 3 - pad;
    return true;
}

// The error_code overload turns a failed lookup into false instead of an exception, so the caller
// reports a missing file and carries on. A directory of that name does not count.
bool fileExists(const fs::path& folder, const std::string& name) {
    std::error_code ec;
    return fs::is_regular_file(folder / name, ec);
}

// Runs the schema first and the cross-field rules after it. `which` selects the hub rules, and
// `maskGrid` is the side of the square mask grid taken from the manifest root.
void checkClip(const json& c, const fs::path& folder, ClipFile which, int maskGrid, std::vector<std::string>& errs) {
    // The id is read before the schema check, so it needs its own guards; a clip without a usable
    // id is reported as "?".
    const std::string id = c.contains("id") && c["id"].is_string() ? c["id"].get<std::string>() : "?";
    const std::string where = "clip " + id;
    const size_t before = errs.size();
    checkObject(c, clipSchema(), where, errs);
    // Everything below calls get<>() without testing kinds again, which would throw on a wrong
    // one. Any schema error, even an unknown key, therefore ends the checks for this clip.
    if (errs.size() != before) return;
    const int frames = c["frames"].get<int>();
    if (!fileExists(folder, c["file"].get<std::string>() + ".mov")) errs.push_back(where + ": movie missing");
    if (frames < 2) errs.push_back(where + ": fewer than 2 frames");
    const double fps = c["fps"].get<double>();
    // A whole number written as 30.0 is accepted, while 29.97 fails the rounding test. The negated
    // comparison rejects zero and negative rates.
    if (!(fps > 0) || std::round(fps) != fps) errs.push_back(where + ": fps must be a positive integer");
    const bool hasStart = c.contains("startHub"), hasEnd = c.contains("endHub");
    for (const char* key : {"startHub", "endHub"})
        if (c.contains(key) && !kHubs.count(c[key].get<std::string>())) errs.push_back(where + ": unknown hub");
    // Hubs tell the two manifests apart: a main clip may carry one hub or none but not both, and a
    // v5 clip must carry both.
    if (which == ClipFile::main && hasStart && hasEnd) errs.push_back(where + ": older clip carries both hubs");
    if (which == ClipFile::v5 && !(hasStart && hasEnd)) errs.push_back(where + ": newer clip lacks its hubs");
    // Checks an optional frame number and does nothing if the key is absent. In an 88-frame clip
    // the valid range is 0 to 87, or 0 to 88 with inclusiveEnd.
    auto frameOk = [&](const char* key, bool inclusiveEnd = false) {
        if (!c.contains(key)) return;
        const int v = c[key].get<int>();
        if (v < 0 || v > (inclusiveEnd ? frames : frames - 1)) errs.push_back(where + ": \"" + key + "\" outside the clip");
    };
    for (const char* key : {"takeoffFrame", "takeoffStartFrame", "landFrame", "holdFrame", "activeStart", "activeEnd",
                            "liftoffFrame", "touchdownFrame", "apexFrame", "crouchStartFrame", "pushoffStartFrame",
                            "landEndFrame"})
        frameOk(key);
    // This one may equal the frame count, so it can mark the point just past the last frame.
    frameOk("fullEndFrame", true);
    if (c.contains("exits"))
        for (const auto& e : c["exits"])
            if (e.get<int>() < 0 || e.get<int>() >= frames) errs.push_back(where + ": exit outside the clip");
    // Equal values pass, so a window of a single frame is allowed.
    if (c.contains("activeStart") && c.contains("activeEnd") && c["activeStart"].get<int>() > c["activeEnd"].get<int>())
        errs.push_back(where + ": active window reversed");
    // A step over the active window ends on its last frame, where the next clip cuts in.
    if (c.contains("activeEnd")) {
        // Stays false when "exits" is absent, so a clip with an activeEnd but no exit list is
        // reported too.
        bool listed = false;
        if (c.contains("exits"))
            for (const auto& e : c["exits"]) listed |= e.get<int>() == c["activeEnd"].get<int>();
        if (!listed) errs.push_back(where + ": active window does not end on an exit");
    }
    // A missing "endsInSit" counts as false, so a v5 clip ending in "H-sit" must state it as true,
    // and one ending elsewhere may leave it out.
    if (which == ClipFile::v5 && hasEnd && c.value("endsInSit", false) != (c["endHub"].get<std::string>() == "H-sit"))
        errs.push_back(where + ": \"endsInSit\" disagrees with the end hub");
    // At least three frames must separate the two: with landFrame 50, a landEndFrame of 52 is
    // reported and 53 passes.
    if (c.contains("landFrame") && c.contains("landEndFrame") &&
        c["landEndFrame"].get<int>() <= c["landFrame"].get<int>() + 2)
        errs.push_back(where + ": landing too short");
    if (c.contains("touchdownFrame") && c.contains("fullEndFrame") &&
        c["touchdownFrame"].get<int>() > c["fullEndFrame"].get<int>())
        errs.push_back(where + ": touchdown after the full end");
    if (c.contains("walk")) {
        const json& w = c["walk"];
        // A separate error count for the walk, because problems already found in the rest of the
        // clip should not keep the walk from being checked.
        const size_t wb = errs.size();
        checkObject(w, kWalk, where + " walk", errs);
        if (errs.size() == wb) {
            const int ls = w["loopStart"].get<int>(), le = w["loopEnd"].get<int>();
            const auto& dx = w["dx"];
            // The order of this chain matters. The range test proves both indices non-negative and
            // ordered, and the size test proves that dx reaches loopEnd, so the last branch can
            // index both. With loopEnd 40, dx needs at least 41 entries.
            if (!(0 <= ls && ls < le && le < frames)) errs.push_back(where + ": walk loop outside the clip");
            else if (dx.size() <= size_t(le)) errs.push_back(where + ": walk dx stops before the loop end");
            else if (std::abs(dx[size_t(le)].get<double>() - dx[size_t(ls)].get<double>()) <= 1)
                errs.push_back(where + ": walk loop does not move");
        }
    }
    if (c.contains("footTrack")) checkObject(c["footTrack"], kFootTrack, where + " footTrack", errs);
    if (c.contains("landingFloorClamp")) checkObject(c["landingFloorClamp"], kFloorClamp, where + " floor clamp", errs);
    if (c.contains("masks")) {
        size_t decoded = 0;
        // One bit per grid cell, rounded up to whole bytes: a grid of 10 has 100 cells and needs
        // (100 + 7) / 8 = 13 bytes.
        const size_t perMask = (size_t(maskGrid) * maskGrid + 7) / 8;
        if (!base64Valid(c["masks"].get<std::string>(), decoded)) {
            errs.push_back(where + ": masks are not base64");
        } else if (!c.contains("maskCount") || c["maskCount"].get<int>() < 1 ||
                   decoded < perMask * size_t(c["maskCount"].get<int>())) {
            // More bytes than needed are accepted and only a shortfall is an error. A missing or
            // non-positive count ends up here as well, which keeps the conversion to size_t from
            // seeing a negative number.
            errs.push_back(where + ": mask count does not match the mask bytes");
        } else if (size_t(c["maskCount"].get<int>()) * size_t(6) < size_t(frames)) {
            // Each mask stands for six frames, so 88 frames need 15 masks: 14 would reach only 84.
            errs.push_back(where + ": masks do not cover every frame");
        }
    }
    if (c.contains("loop") && c["loop"].get<bool>() && frames < 2) errs.push_back(where + ": loop too short");
    if (auto it = kCutFrames.find(id); it != kCutFrames.end()) {
        bool listed = false;
        if (c.contains("exits"))
            for (const auto& e : c["exits"]) listed |= e.get<int>() == it->second;
        // The clip must list the cut frame as an exit and have it as its very last frame. For a
        // cut at 138 the frame count has to be exactly 139, so re-timing such a clip means
        // updating the table too.
        if (!listed || frames != it->second + 1)
            errs.push_back(where + ": must end one frame after its cut frame " + std::to_string(it->second));
    }
    if (auto it = kMinFrames.find(id); it != kMinFrames.end() && frames < it->second)
        errs.push_back(where + ": needs at least " + std::to_string(it->second) + " frames");
}

}  // namespace

// Root problems are fatal, while clip problems accumulate. `which` is passed on to checkClip
// unchanged.
std::vector<std::string> validateClipManifest(const json& root, const fs::path& folder, ClipFile which) {
    std::vector<std::string> errs;
    const Schema rootSchema = {
        {"libraryVersion", {T::string, false}}, {"sitHeight", {T::number, true}},  {"sitDisplayRatio", {T::number, false}},
        {"maskGrid", {T::integer, true}},       {"maskStride", {T::integer, true}}, {"clips", {T::object, false}},
        {"slots", {T::object, false}},
    };
    Schema s = rootSchema;
    // "clips" is really an array, which the schema cannot express. It is tested by hand below and
    // taken out of both the schema and the copied root, since leaving it in the copy would make it
    // an unknown key.
    s.erase("clips");
    json copy = root;
    if (!root.contains("clips") || !root["clips"].is_array()) {
        errs.push_back("root: \"clips\" missing or not an array");
        return errs;
    }
    copy.erase("clips");
    checkObject(copy, s, "root", errs);
    // The clip checks need maskGrid to be an integer, so a faulty root ends the validation here.
    if (!errs.empty()) return errs;
    const int grid = root["maskGrid"].get<int>();
    std::set<std::string> ids;
    for (const auto& c : root["clips"]) {
        checkClip(c, folder, which, grid, errs);
        // Done here because duplicates can only be seen across clips. The guards are repeated
        // since checkClip may have rejected the clip, and its id still counts. The first use of an
        // id passes and each later one is reported.
        if (c.contains("id") && c["id"].is_string() && !ids.insert(c["id"].get<std::string>()).second)
            errs.push_back("clip " + c["id"].get<std::string>() + ": listed twice");
    }
    return errs;
}

// Follows the same plan as the clip manifest but with its own schemas. Root errors do not end the
// run here, as the clip checks read nothing from the root object besides the array.
std::vector<std::string> validateTypingManifest(const json& root, const fs::path& folder) {
    std::vector<std::string> errs;
    if (!root.contains("clips") || !root["clips"].is_array()) return {"typing root: \"clips\" missing"};
    json copy = root;
    copy.erase("clips");
    checkObject(copy,
                {{"sitHeight", {T::number, true}},
                 {"sitDisplayRatio", {T::number, false}},
                 {"referenceSitHeight", {T::number, false}},
                 {"scaleToRaz77", {T::number, false}},
                 {"props", {T::object, false}}},
                "typing root", errs);
    if (root.contains("props") && root["props"].is_object()) {
        const json& p = root["props"];
        checkObject(p,
                    {{"file", {T::string, true}},
                     {"width", {T::number, true}},
                     {"height", {T::number, true}},
                     {"anchorX", {T::number, true}},
                     {"footY", {T::number, true}}},
                    "typing props", errs);
        // The guards are needed because a failed schema check above does not skip this line. The
        // picture's name is used as written, whereas a clip's file gets ".mov" appended.
        if (p.contains("file") && p["file"].is_string() && !fileExists(folder, p["file"].get<std::string>()))
            errs.push_back("typing props: picture missing");
    }
    const Schema clip = {
        {"id", {T::string, true}},        {"file", {T::string, true}},       {"frames", {T::integer, true}},
        {"fps", {T::number, true}},       {"width", {T::number, true}},      {"height", {T::number, true}},
        {"anchorX", {T::number, true}},   {"footY", {T::number, true}},      {"nativeFacingLeft", {T::boolean, true}},
        {"segments", {T::object, false}}, {"scrubCenter", {T::integer, false}}, {"exits", {T::intArray, false}},
    };
    const Schema segment = {{"from", {T::integer, true}},
                            {"to", {T::integer, true}},
                            {"reverse", {T::boolean, false}},
                            {"activeStart", {T::integer, false}},
                            {"activeEnd", {T::integer, false}}};
    for (const auto& c : root["clips"]) {
        const std::string id = c.contains("id") && c["id"].is_string() ? c["id"].get<std::string>() : "?";
        const std::string where = "typing clip " + id;
        const size_t before = errs.size();
        checkObject(c, clip, where, errs);
        // Skips only this clip, so that later ones are still checked.
        if (errs.size() != before) continue;
        const int frames = c["frames"].get<int>();
        if (frames < 2 || !(c["fps"].get<double>() > 0)) errs.push_back(where + ": no frames or no rate");
        if (!fileExists(folder, c["file"].get<std::string>() + ".mov")) errs.push_back(where + ": movie missing");
        if (c.contains("segments"))
            for (const auto& [name, sgm] : c["segments"].items()) {
                const size_t sb = errs.size();
                checkObject(sgm, segment, where + " segment " + name, errs);
                if (errs.size() != sb) continue;
                const int from = sgm["from"].get<int>(), to = sgm["to"].get<int>();
                // Both ends are inclusive, so `to` can be at most frames - 1 and a one-frame
                // segment is fine. A segment marked "reverse" must still give its bounds in
                // ascending order.
                if (from < 0 || to >= frames || from > to) errs.push_back(where + " segment " + name + ": outside the clip");
            }
        if (auto it = kMinFrames.find(id); it != kMinFrames.end() && frames < it->second)
            errs.push_back(where + ": needs at least " + std::to_string(it->second) + " frames");
        // Requiring a clean clip up to this point guarantees that the segments have integer
        // bounds, which the loop below reads without checking.
        if (auto it = kDecodedSegment.find(id); it != kDecodedSegment.end() && errs.size() == before) {
            // A copy, or an empty object when the clip has no segments, so that case falls into
            // the "missing" message. It must outlive `decoded`, which refers into it.
            const json segments = c.value("segments", json::object());
            if (!segments.contains(it->second)) {
                errs.push_back(where + ": segment " + it->second + " missing");
                continue;
            }
            const json& decoded = segments[it->second];
            // The loop also visits the decoded segment itself, which passes because its bounds
            // equal their own limits. If it spans 10 to 40, a segment from 5 to 20 is reported for
            // starting too early.
            for (const auto& [name, sgm] : segments.items())
                if (sgm["from"].get<int>() < decoded["from"].get<int>() || sgm["to"].get<int>() > decoded["to"].get<int>())
                    errs.push_back(where + " segment " + name + ": outside the decoded segment " + it->second);
        }
    }
    return errs;
}

// Checks the optional transitions first and then each layer set. File names here are looked up as
// written, with no extension added.
std::vector<std::string> validateLayersManifest(const json& root, const fs::path& folder) {
    std::vector<std::string> errs;
    if (!root.contains("sets") || !root["sets"].is_array()) return {"layers root: \"sets\" missing"};
    const Schema transition = {{"id", {T::string, true}},       {"baseClipId", {T::string, true}}, {"file", {T::string, true}},
                               {"sourceFrom", {T::integer, true}}, {"sourceTo", {T::integer, true}},
                               {"frames", {T::integer, true}},   {"fps", {T::number, true}}};
    if (root.contains("transitions")) {
        if (!root["transitions"].is_object()) errs.push_back("layers: transitions not an object");
        else
            for (const auto& [key, t] : root["transitions"].items()) {
                const size_t b = errs.size();
                checkObject(t, transition, "transition " + key, errs);
                // The file name is read only if the schema check added nothing, since it might
                // otherwise be missing or not a string.
                if (errs.size() == b && !fileExists(folder, t["file"].get<std::string>()))
                    errs.push_back("transition " + key + ": movie missing");
            }
    }
    const Schema set = {{"id", {T::string, true}},          {"set", {T::string, true}},
                        {"loopFrom", {T::integer, true}},   {"loopTo", {T::integer, true}},
                        {"canvasWidth", {T::number, true}}, {"canvasHeight", {T::number, true}},
                        {"bodyMaskFile", {T::string, true}}, {"tail", {T::object, true}},
                        {"head", {T::object, true}}};
    const Schema tail = {{"file", {T::string, true}},
                         {"rect", {T::numArray, true}},
                         {"frames", {T::integer, true}},
                         {"fps", {T::number, true}},
                         {"wrapFrame", {T::integer, false}}};
    const Schema head = {{"file", {T::string, true}},         {"rect", {T::numArray, true}},
                         {"frames", {T::integer, true}},       {"fps", {T::number, true}},
                         {"neutralFrame", {T::integer, false}}, {"p2NeutralFrame", {T::integer, false}},
                         {"hasP2Acting", {T::boolean, false}}, {"neutralCount", {T::integer, false}},
                         {"segments", {T::object, false}}};
    const Schema headSeg = {{"from", {T::integer, true}},       {"to", {T::integer, true}},
                            {"activeStart", {T::integer, true}}, {"activeEnd", {T::integer, true}},
                            {"peakFrame", {T::integer, false}},  {"exits", {T::intArray, false}},
                            {"holdFrom", {T::integer, false}},   {"holdTo", {T::integer, false}}};
    for (const auto& s : root["sets"]) {
        const std::string where = "layer set " + (s.contains("id") && s["id"].is_string() ? s["id"].get<std::string>() : "?");
        const size_t b = errs.size();
        checkObject(s, set, where, errs);
        // The set must be known to hold "tail" and "head" objects before they are indexed below.
        if (errs.size() != b) continue;
        checkObject(s["tail"], tail, where + " tail", errs);
        checkObject(s["head"], head, where + " head", errs);
        // A second gate with the same count: the first proved that the parts exist, and this one
        // proves that each has a rect array and a file name.
        if (errs.size() != b) continue;
        for (const char* part : {"tail", "head"}) {
            if (s[part]["rect"].size() != 4) errs.push_back(where + ": " + part + " rect needs 4 numbers");
            if (!fileExists(folder, s[part]["file"].get<std::string>())) errs.push_back(where + ": " + part + " movie missing");
        }
        if (!fileExists(folder, s["bodyMaskFile"].get<std::string>())) errs.push_back(where + ": body mask missing");
        // Head segments are checked for keys and kinds only; their frame numbers are not compared
        // with the head's frame count.
        if (s["head"].contains("segments"))
            for (const auto& [name, sg] : s["head"]["segments"].items()) checkObject(sg, headSeg, where + " head " + name, errs);
    }
    return errs;
}

}  // namespace artgen
