#include "motion/V5MotionCatalog.hpp"

#include <algorithm>
#include <cmath>

#include "motion/SeamlessMotionDirector.hpp"

namespace nappaw {

bool V5FallbackNoteSet::insert(std::string_view note) {
    std::lock_guard guard(mutex_);
    // emplace reports whether the text was added, so the test and the insertion happen under one
    // lock and two threads cannot both see the same note as new.
    return notes_.emplace(note).second;
}

void V5FallbackNoteSet::clear() {
    std::lock_guard guard(mutex_);
    notes_.clear();
}

bool V5FallbackNoteSet::contains(std::string_view note) const {
    std::lock_guard guard(mutex_);
    return notes_.contains(note);
}

std::size_t V5FallbackNoteSet::size() const {
    std::lock_guard guard(mutex_);
    return notes_.size();
}

namespace V5MotionCatalog {

namespace {

// Shared lookup behind settledEndFrame and trimmedEndFrame; a null first table means only the
// second is searched. Example: "tr.turnR2L" is tabled at 56, so with 56 among the exits and a
// limit of 80 the result is 57, while a limit of 50 gives 50.
int tabledEndFrame(const ClipFrameTable* first, const ClipFrameTable& second,
                   std::string_view clipID, int limit, const std::optional<std::vector<int>>& exits) {
    std::optional<int> tabled;
    if (first) {
        if (auto it = first->find(clipID); it != first->end()) tabled = it->second;
    }
    // The second table is read only when the first has no entry, so an id found in both would take
    // its frame from the first.
    if (!tabled) {
        if (auto it = second.find(clipID); it != second.end()) tabled = it->second;
    }
    if (!tabled || !exits || exits->empty()) return limit;
    // A tabled frame counts only if the clip's own exits confirm it. Otherwise the clip runs to
    // the limit rather than being cut at a frame that is not an exit.
    if (std::find(exits->begin(), exits->end(), *tabled) == exits->end()) return limit;
    return std::min(*tabled + 1, limit);
}
}  // namespace

const ClipIDSet& pendingReviewIDs() {
    static const ClipIDSet ids = {"hang.loop", "hang.climb", "hang.drop"};
    return ids;
}

const ClipIDMap& v4Fallbacks() {
    static const ClipIDMap table = {
        {"idle.sit.a", "slowblink"},       {"idle.sit.b", "sitidle"},
        {"idle.sitTail", "sittail"},       {"idle.stand", "standidle"},
        {"idle.loaf", "loafidle"},         {"idle.curl", "loaftocurl"},
        {"tr.sitToStandR", "sittostand"},  {"tr.standRToSit", "t5"},
        {"tr.standLToSit", "standtosit"},  {"tr.sitToLoaf", "sittoloaf"},
        {"tr.loafToSit", "loaftosit"},     {"tr.loafToCurl", "loaftocurl"},
        {"tr.curlToSit", "wake"},          {"tr.turnR2L", "t4"},
        {"tr.sitToCrouch", "sittostand"},  {"tr.standRToCrouch", "standidle"},
        {"tr.standLToCrouch", "standidle"}, {"loco.walkR", "walk"},
        {"loco.trotR", "run"},             {"jump.up.s", "j0a"},
        {"act.wake", "wake"},              {"act.po", "po"},
        {"jump.up.m", "j0m"},              {"jump.up.l", "j0h"},
        {"jump.big", "j1"},                {"jump.down.s", "j0b"},
        {"jump.down.m", "j2"},             {"jump.down.l", "j2"},
        {"fall.air", "fallair"},           {"fall.land", "fallland"},
        {"hang.loop", "wh"},               {"hang.climb", "wc"},
        {"hang.drop", "fallair"},          {"act.groom", "groom"},
        {"act.knead", "knead"},            {"act.yawn", "yawn"},
        {"act.stretch", "stretch"},        {"act.lookaround", "lookaround"},
        {"act.drink", "drink"},            {"act.pat", "pat"},
        {"act.airplane", "airplane"},      {"act.backturn", "backturn"},
        {"act.reach", "reach"},            {"act.wp", "wp"},
    };
    return table;
}

const ClipFrameTable& settledExitFrames() {
    static const ClipFrameTable table = {
        {"tr.sitToStandR", 138}, {"tr.turnR2L", 56}, {"tr.standLToCrouch", 53}};
    return table;
}

const ClipFrameTable& trimmedEndFrames() {
    static const ClipFrameTable table = {
        {"act.lookaround", 187}, {"tr.loafToSit", 190}, {"jump.big", 101}, {"jump.down.s", 87}};
    return table;
}

const ClipRateTable& rateOverrides() {
    static const ClipRateTable table = {{"tr.turnR2L", 0.8}};
    return table;
}

bool isClipUsable(std::string_view clipID, const ClipIDSet& available, const V5PendingReviewSwitch& pendingReview) {
    // Tested before availability, so a listed clip is refused even when it is in the available
    // set.
    if (!pendingReview.pendingReviewClipsEnabled() && pendingReviewIDs().contains(clipID)) return false;
    return available.contains(clipID);
}

V5ClipResolution resolve(std::string_view requestedV5ID, MotionLibraryVersion library,
                         const ClipIDSet& available, const V5PendingReviewSwitch& pendingReview,
                         std::optional<std::string_view> fallbackID) {
    V5ClipResolution result;
    result.requestedV5ID = std::string(requestedV5ID);
    if (library == MotionLibraryVersion::v5 && isClipUsable(requestedV5ID, available, pendingReview)) {
        result.resolvedID = result.requestedV5ID;
        result.isV5 = true;
        return result;
    }
    if (fallbackID) {
        result.resolvedID = std::string(*fallbackID);
    } else if (auto it = v4Fallbacks().find(requestedV5ID); it != v4Fallbacks().end()) {
        result.resolvedID = it->second;
    } else {
        result.resolvedID = result.requestedV5ID;
    }
    if (library == MotionLibraryVersion::v5) {
        result.fallbackLog = "v5: fallback " + result.requestedV5ID + " -> " + result.resolvedID;
    }
    result.isV5 = false;
    return result;
}

bool recordFallback(V5FallbackNoteSet& notes, std::string_view note) { return notes.insert(note); }

void resetFallbackNotes(V5FallbackNoteSet& notes) { notes.clear(); }

int settledEndFrame(std::string_view clipID, int limit, const std::optional<std::vector<int>>& exits) {
    return tabledEndFrame(&settledExitFrames(), trimmedEndFrames(), clipID, limit, exits);
}

int trimmedEndFrame(std::string_view clipID, int limit, const std::optional<std::vector<int>>& exits) {
    return tabledEndFrame(nullptr, trimmedEndFrames(), clipID, limit, exits);
}

double targetRate(std::string_view clipID, std::optional<double> manifestRate, double fallbackRate) {
    double rate = fallbackRate;
    // A table entry beats the manifest: "tr.turnR2L" runs at 0.8 whatever its manifest says.
    if (auto it = rateOverrides().find(clipID); it != rateOverrides().end()) {
        rate = it->second;
    } else if (manifestRate) {
        rate = *manifestRate;
    }
    return clampedClipRate(rate);
}

double scaledRate(double rate, double factor) { return clampedClipRate(rate * factor); }

// Each list starts with the size that fits the rise and continues with the other sizes in the same
// direction. A null `available` returns the whole list, whereas an empty set returns nothing.
std::vector<std::string> jumpCandidates(const ClipIDSet* available, double riseBodies) {
    static const std::vector<std::string> upSmall = {"jump.up.s", "jump.up.m", "jump.up.l", "jump.big"};
    static const std::vector<std::string> upMedium = {"jump.up.m", "jump.up.l", "jump.big", "jump.up.s"};
    static const std::vector<std::string> upBig = {"jump.big", "jump.up.l", "jump.up.m", "jump.up.s"};
    static const std::vector<std::string> downSmall = {"jump.down.s", "jump.down.m", "jump.down.l"};
    static const std::vector<std::string> downMedium = {"jump.down.m", "jump.down.s", "jump.down.l"};
    static const std::vector<std::string> downBig = {"jump.down.l", "jump.down.m", "jump.down.s"};

    const std::vector<std::string>* list = &downBig;  // also for a rise that is not a number
    const double r = riseBodies;
    // Limits belong to the smaller jump: a rise of 1 is small, 1.2 medium and 1.7 big; a drop of
    // -1 is small, -1.4 medium and -2 keeps the big default.
    if (r >= 0 && r <= 1) {
        list = &upSmall;
    } else if (r > 1 && r <= 1.65) {
        list = &upMedium;
    } else if (r > 1.65) {
        list = &upBig;
    } else if (r >= -1 && r < 0) {
        list = &downSmall;
    } else if (r >= -1.4 && r < -1) {
        list = &downMedium;
    }
    if (!available) return *list;
    std::vector<std::string> kept;
    for (const auto& id : *list) {
        if (available->contains(id)) kept.push_back(id);
    }
    return kept;
}

std::optional<std::string> firstJumpCandidate(const ClipIDSet* available, double riseBodies) {
    auto list = jumpCandidates(available, riseBodies);
    if (list.empty()) return std::nullopt;
    // The list is this call's own copy, so moving its first id out leaves the static lists
    // untouched.
    return std::move(list.front());
}

// Heights carry no sign: "jump.up.m" and "jump.down.m" both give 1.2, so the direction has to come
// from the id or the rise.
std::optional<double> jumpReachBodies(std::string_view clipID) {
    static const ClipRateTable reach = {
        {"jump.up.s", 0.8}, {"jump.down.s", 0.8}, {"jump.up.m", 1.2}, {"jump.down.m", 1.2},
        {"jump.up.l", 1.6}, {"jump.down.l", 1.6}, {"jump.big", 1.72},
    };
    if (auto it = reach.find(clipID); it != reach.end()) return it->second;
    return std::nullopt;
}

}  // namespace V5MotionCatalog

}  // namespace nappaw
