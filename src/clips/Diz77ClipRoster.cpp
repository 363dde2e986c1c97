/*
 * Builds the clip plans a skin plays while idle or when its pose changes. Helpers turn clip names
 * into steps and join them with flags, so plans of one kind share their underlay, held pose and
 * seated ending. The fixed rosters use literal names; the v5 roster sends name pairs through a
 * resolver that picks the clip and rate and stores fallback notes. Where a roster has a doze plan,
 * it must be set before the reaction function, which captures a copy.
 */
#include "clips/Diz77ClipRoster.hpp"

#include <cmath>
#include <string_view>

#include "clips/Diz77ClipCatalog.hpp"
#include "motion/V5MotionCatalog.hpp"

namespace nappaw {

namespace {

using Kind = Diz77ClipPlan::Kind;
using State = CharacterState;

// The plan fields that follow from a plan's role. The constants below fill them by position, so
// the member order must stay.
struct Flags {
    std::optional<State> underlay;
    std::optional<State> holdState;
    bool endsInSit = false;
};

constexpr Flags kIdleFlags{State::idle, std::nullopt, true};
// The doze holds the dozing pose, and kWakeFlags lays that same pose beneath its clip, so a wake
// begins on the pose a doze keeps.
constexpr Flags kDozeFlags{State::idle, State::dozing, false};
constexpr Flags kWakeFlags{State::dozing, std::nullopt, true};
constexpr Flags kStretchFlags{State::idle, State::stretchYawn, true};

// startFrame stays 0 and endFrame absent, so the step covers the whole clip.
Diz77ClipStep step(std::string_view clip, float rate = 1.0f, bool loops = false) {
    Diz77ClipStep s;
    s.clip = std::string(clip);
    s.rate = rate;
    s.loops = loops;
    return s;
}

Diz77ClipPlan plan(Kind kind, std::vector<Diz77ClipStep> steps, Flags flags) {
    Diz77ClipPlan p;
    p.kind = kind;
    p.steps = std::move(steps);
    p.underlay = flags.underlay;
    p.holdState = flags.holdState;
    p.endsInSit = flags.endsInSit;
    return p;
}

Diz77ClipPlan idle(std::initializer_list<std::string_view> clips) {
    std::vector<Diz77ClipStep> steps;
    for (const auto clip : clips) steps.push_back(step(clip));
    return plan(Kind::ambient, std::move(steps), kIdleFlags);
}

// Tests against 0, not 1, because a negative odd number leaves -1 in C++: variant -3 still counts
// as odd.
bool isOdd(std::int64_t variant) { return variant % 2 != 0; }

Diz77ClipPlan mood(std::string_view clip, State hold, bool endsInSit) {
    return plan(Kind::mood, {step(clip)}, Flags{State::idle, hold, endsInSit});
}

// One v5 step resolved against the clips a catalog has.
struct V5Resolver {
    // All four pointers are borrowed; a resolver must not outlive what they point to.
    const ClipIDSet* available;
    const Diz77ClipLookup* lookup;
    V5FallbackNoteSet* notes;
    const V5PendingReviewSwitch* pendingReview;

    struct Resolved {
        Diz77ClipStep step;
        bool isV5 = false;
    };

    Resolved resolve(std::string_view v5ID, std::string_view fallbackID, bool loops = false) const {
        const auto resolution =
            V5MotionCatalog::resolve(v5ID, MotionLibraryVersion::v5, *available, *pendingReview, fallbackID);
        if (resolution.fallbackLog) notes->insert(*resolution.fallbackLog);
        float rate = 1.0f;
        if (resolution.isV5) {
            const auto* clip = lookup->clip(resolution.resolvedID);
            if (clip && clip->targetRate) {
                const double r = *clip->targetRate;
                // Keeps the rate within 0.8 to 2.5: 0.5 becomes 0.8 and 3 becomes 2.5. NaN needs
                // its own test, since r < 0.8 is false for it and std::min would pass it on.
                rate = static_cast<float>(std::isnan(r) || r < 0.8 ? 0.8 : std::min(r, 2.5));
            }
        }
        return {step(resolution.resolvedID, rate, loops), resolution.isV5};
    }

    Diz77ClipStep operator()(std::string_view v5ID, std::string_view fallbackID, bool loops = false) const {
        return resolve(v5ID, fallbackID, loops).step;
    }
};

}  // namespace

const Diz77ClipRoster& Diz77ClipRoster::makeRoster() {
    static const Diz77ClipRoster roster = [] {
        Diz77ClipRoster r;
        r.ambientPool = {
            idle({"slowblink"}),
            idle({"groom"}),
            idle({"lookaround"}),
            idle({"knead"}),
            idle({"sittoloaf", "loaftwitch", "loaftosit"}),
            idle({"sittoloaf", "loafidle", "loaftosit"}),
        };
        r.microIdlePool = {idle({"sittail"}), idle({"sitidle"}), idle({"slowblink"})};
        r.doze = plan(Kind::doze, {step("sittoloaf"), step("loaftocurl")}, kDozeFlags);
        r.wake = plan(Kind::wake, {step("wake")}, kWakeFlags);
        r.x2Stretch = plan(Kind::x2Stretch, {step("stretch")}, kStretchFlags);
        // Copies the doze at this moment, so r.doze must already be set; later changes to r.doze
        // do not reach the reaction.
        r.forState = [doze = *r.doze](State state, std::int64_t variant) -> std::optional<Diz77ClipPlan> {
            switch (state) {
                case State::happy: return mood(isOdd(variant) ? "slowblink" : "pat", State::happy, true);
                case State::dozing: return doze;
                case State::sulk: return mood("backturn", State::sulk, false);
                case State::angry: return mood("airplane", State::angry, true);
                case State::stretchYawn:
                    return mood(isOdd(variant) ? "yawn" : "stretch", State::stretchYawn, true);
                default: return std::nullopt;
            }
        };
        return r;
    }();
    return roster;
}

const Diz77ClipRoster& Diz77ClipRoster::zoduRoster() {
    static const Diz77ClipRoster roster = [] {
        Diz77ClipRoster r;
        r.ambientPool = {idle({"tailwag"}), idle({"headtilt"}), idle({"shake"}), idle({"lookaround"})};
        r.microIdlePool = {idle({"tailwag"}), idle({"headtilt"})};
        r.doze = plan(Kind::doze, {step("sittodown"), step("downtocurl")}, kDozeFlags);
        r.wake = plan(Kind::wake, {step("wake")}, kWakeFlags);
        r.x2Stretch = plan(Kind::x2Stretch, {step("fullstretch")}, kStretchFlags);
        r.forState = [doze = *r.doze](State state, std::int64_t variant) -> std::optional<Diz77ClipPlan> {
            switch (state) {
                case State::happy: return mood(isOdd(variant) ? "tailwag" : "petreact", State::happy, true);
                case State::dozing: return doze;
                case State::sulk: return mood("earsback", State::sulk, true);
                // As in the cat's roster, backturn is the mood clip that does not end seated,
                // though here it stands for anger.
                case State::angry: return mood("backturn", State::angry, false);
                case State::stretchYawn:
                    return mood(isOdd(variant) ? "yawn" : "fullstretch", State::stretchYawn, true);
                default: return std::nullopt;
            }
        };
        return r;
    }();
    return roster;
}

const Diz77ClipRoster& Diz77ClipRoster::emptyRoster() {
    static const Diz77ClipRoster roster = [] {
        Diz77ClipRoster r;
        // A real function that returns nothing, because calling an empty std::function throws.
        r.forState = [](State, std::int64_t) -> std::optional<Diz77ClipPlan> { return std::nullopt; };
        return r;
    }();
    return roster;
}

// Pools, doze, wake and stretch are resolved once, during this call; mood reactions are resolved
// again each time one is asked for.
Diz77ClipRoster Diz77ClipRoster::makeV5Roster(std::shared_ptr<const Diz77ClipCatalog> catalog,
                                              V5FallbackNoteSet& notes, const V5PendingReviewSwitch& pendingReview) {
    // This reference and the raw pointer in v5 look into the catalog object, which stays alive
    // when the shared_ptr moves into the reaction below.
    const ClipIDSet& available = catalog->manifest.v5AvailableIDs;
    const V5Resolver v5{&available, catalog.get(), &notes, &pendingReview};

    Diz77ClipRoster r;
    const auto ambient = [](std::vector<Diz77ClipStep> steps) {
        return plan(Kind::ambient, std::move(steps), kIdleFlags);
    };
    r.ambientPool = {
        ambient({v5("idle.sit.a", "slowblink")}),
        ambient({v5("idle.sit.b", "sitidle")}),
        ambient({v5("act.groom", "groom")}),
        ambient({v5("act.lookaround", "lookaround")}),
        ambient({v5("act.knead", "knead")}),
        ambient({v5("tr.sitToLoaf", "sittoloaf"), v5("idle.loaf", "loafidle"), v5("tr.loafToSit", "loaftosit")}),
    };
    r.microIdlePool = {
        ambient({v5("idle.sitTail", "sittail")}),
        ambient({v5("idle.sit.a", "sitidle")}),
        ambient({v5("idle.sit.b", "slowblink")}),
    };
    std::vector<Diz77ClipStep> dozeSteps{v5("tr.sitToLoaf", "sittoloaf"), v5("tr.loafToCurl", "loaftocurl")};
    // The looping curl is added only if the catalog has it. Otherwise the doze is two steps long
    // and then rests on the held dozing pose.
    if (available.contains("idle.curl")) dozeSteps.push_back(v5("idle.curl", "loaftocurl", /*loops=*/true));
    r.doze = plan(Kind::doze, std::move(dozeSteps), kDozeFlags);
    r.wake = plan(Kind::wake, {v5("tr.curlToSit", "wake")}, kWakeFlags);
    r.x2Stretch = plan(Kind::x2Stretch, {v5("act.yawn", "stretch")}, kStretchFlags);

    // The reaction keeps its own copy of the ids and the catalog, so it stays valid
    // whatever happens to the caller's values.
    r.forState = [doze = *r.doze, ids = available, catalog = std::move(catalog), notes = &notes,
                  pendingReview = &pendingReview](State state, std::int64_t variant) -> std::optional<Diz77ClipPlan> {
        // Built for each call from the captured values; only the doze plan stays as it was first
        // resolved.
        const V5Resolver resolve{&ids, catalog.get(), notes, pendingReview};
        const auto moodPlan = [](Diz77ClipStep s, State hold, bool endsInSit) {
            return plan(Kind::mood, {std::move(s)}, Flags{State::idle, hold, endsInSit});
        };
        switch (state) {
            case State::happy:
                return isOdd(variant) ? moodPlan(resolve("idle.sit.a", "slowblink"), State::happy, true)
                                      : moodPlan(resolve("act.pat", "pat"), State::happy, true);
            case State::dozing: return doze;
            case State::sulk: {
                auto s = resolve("act.airplane", "backturn");
                const bool endsInSit = s.clip == "act.airplane";
                return moodPlan(std::move(s), State::sulk, endsInSit);
            }
            case State::angry: return moodPlan(resolve("act.airplane", "airplane"), State::angry, true);
            case State::stretchYawn:
                return moodPlan(resolve("act.yawn", isOdd(variant) ? "stretch" : "yawn"), State::stretchYawn, true);
            default: return std::nullopt;
        }
    };
    return r;
}

}  // namespace nappaw
