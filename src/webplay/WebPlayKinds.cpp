/*
 * Holds the fixed facts about play kinds and their variants in two tables and answers lookups from
 * them. The enum values serve directly as row numbers, so rows and enumerators must keep the same
 * order. From the variant table the code derives, at compile time, where each kind's variants
 * begin and how many there are. The variant picker draws from that range and remembers its last
 * choice per kind, which keeps a play from looking the same twice in a row.
 */
#include "webplay/WebPlayKinds.hpp"

#include <algorithm>

#include "base/RandomSource.hpp"

namespace nappaw {

namespace {

// One row per kind. The raw value is the text that lookups accept; weight and cooldown are the
// built-in values.
struct KindInfo {
    std::string_view rawValue;
    std::string_view caseName;
    double weight;
    double cooldownSeconds;
};

// Rows are found by enum value and not by name. Too many rows fail to compile, but a missing one
// does not: the last entry would be left with empty names and zero numbers.
constexpr std::array<KindInfo, kWebPlayKindCount> kKindInfo = {{
    {"webplay.push", "push", 1.35, 55},
    {"webplay.swat", "swat", 1.3, 45},
    {"webplay.imagenap", "imagenap", 1.25, 120},
    {"webplay.watch", "watch", 1.2, 110},
    {"webplay.pounce", "pounce", 1.45, 35},
    {"webplay.tabs", "tabs", 0.9, 95},
    {"webplay.gapnap", "gapnap", 0.85, 150},
    {"webplay.startle", "startle", 1.15, 22},
    {"webplay.blankwait", "blankwait", 0.7, 90},
    {"webplay.inputwatch", "inputwatch", 0.85, 65},
    {"webplay.surf", "surf", 1.1, 18},
    {"webplay.cornerrub", "cornerrub", 0.95, 70},
    {"webplay.linktease", "linktease", 0.8, 45},
    {"webplay.scrolltrack", "scrolltrack", 0.75, 65},
    {"webplay.imagesniff", "imagesniff", 0.85, 80},
}};

// One row per variant, with the kind it belongs to. Where a variant has just one clip, both clip
// columns hold the same text.
struct VariantInfo {
    std::string_view rawValue;
    WebPlayKind kind;
    std::string_view primaryClip;
    std::string_view fallbackClip;
};

// Keep the rows of a kind together. A missing row would be filled with zeros and so be counted for
// the kind whose value is 0.
constexpr std::array<VariantInfo, kWebPlayVariantCount> kVariantInfo = {{
    {"pushGlanceFirst", WebPlayKind::push, "wpush", "po"},
    {"pushHesitateThenPush", WebPlayKind::push, "wpush2", "po"},
    {"swatSingle", WebPlayKind::swat, "wswat", "po"},
    {"swatCombo", WebPlayKind::swat, "wswat", "po"},
    {"swatThenSniff", WebPlayKind::swat, "wswat", "po"},
    {"imageNapCozy", WebPlayKind::imagenap, "loaftwitch", "loaftwitch"},
    {"imageNapPeekEdge", WebPlayKind::imagenap, "wpeek", "loaftwitch"},
    {"watchTrackAndSquint", WebPlayKind::watch, "wwatch", "slowblink"},
    {"watchTapScreen", WebPlayKind::watch, "wp", "wp"},
    {"pounceHitLoaf", WebPlayKind::pounce, "wpounce", "sittoloaf"},
    {"pounceMissGroom", WebPlayKind::pounce, "wpounce", "po"},
    {"tabsHopToActive", WebPlayKind::tabs, "lookaround", "lookaround"},
    {"tabsHopAndLook", WebPlayKind::tabs, "lookaround", "lookaround"},
    {"gapNapCurl", WebPlayKind::gapnap, "loaftocurl", "loaftocurl"},
    {"gapNapLoafBreathe", WebPlayKind::gapnap, "loaftwitch", "loaftwitch"},
    {"startleRecoil", WebPlayKind::startle, "wstartle", "airplane"},
    {"startleGlanceBack", WebPlayKind::startle, "wstartle", "airplane"},
    {"blankWaitAlert", WebPlayKind::blankwait, "lookaround", "lookaround"},
    {"blankWaitYawn", WebPlayKind::blankwait, "yawn", "yawn"},
    {"inputWatchSit", WebPlayKind::inputwatch, "wwatch", "slowblink"},
    {"inputWatchPeek", WebPlayKind::inputwatch, "wpeek", "loaftwitch"},
    {"surfRideAndHop", WebPlayKind::surf, "lookaround", "lookaround"},
    {"surfSteadyBalance", WebPlayKind::surf, "lookaround", "lookaround"},
    {"cornerRubCheek", WebPlayKind::cornerrub, "wrub", "pat"},
    {"cornerRubDouble", WebPlayKind::cornerrub, "wrub", "pat"},
    {"linkTeaseTap", WebPlayKind::linktease, "wswat", "po"},
    {"linkTeaseStare", WebPlayKind::linktease, "po", "po"},
    {"scrollTrackWatch", WebPlayKind::scrolltrack, "wwatch", "lookaround"},
    {"scrollTrackSwatStop", WebPlayKind::scrolltrack, "wswat", "po"},
    {"imageSniffAndSit", WebPlayKind::imagesniff, "lookaround", "lookaround"},
    {"imageSniffAndRub", WebPlayKind::imagesniff, "wrub", "pat"},
}};

// Builds the list by casting 0, 1, 2 and so on, which requires the enumerators to be numbered
// without gaps from 0.
constexpr std::array<WebPlayVariant, kWebPlayVariantCount> makeAllVariants() {
    std::array<WebPlayVariant, kWebPlayVariantCount> all{};
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<WebPlayVariant>(i);
    return all;
}

// Variants are declared grouped by kind in kind order, so a kind's variants are one run.
struct VariantRun {
    std::size_t first = 0;
    std::size_t count = 0;
};

// The first row of a kind fixes the start and each further one adds to the count: push gets start
// 0 and count 2, swat 2 and 3, imagenap 5 and 2. A row placed away from its group would lengthen
// the run over a neighbour's variant and leave out its own.
constexpr std::array<VariantRun, kWebPlayKindCount> makeVariantRuns() {
    std::array<VariantRun, kWebPlayKindCount> runs{};
    for (std::size_t i = 0; i < kVariantInfo.size(); ++i) {
        VariantRun& run = runs[static_cast<std::size_t>(kVariantInfo[i].kind)];
        if (run.count == 0) run.first = i;
        ++run.count;
    }
    return runs;
}

constexpr std::array<VariantRun, kWebPlayKindCount> kVariantRuns = makeVariantRuns();

// The chance of a swat combo when it is available: higher once the user has left the
// desk for a while.
constexpr double kSwatComboIdleSeconds = 30;
constexpr double kSwatComboChanceIdle = 0.78;
constexpr double kSwatComboChanceActive = 0.4;

const VariantInfo& variantInfo(WebPlayVariant variant) { return kVariantInfo[static_cast<std::size_t>(variant)]; }

}  // namespace

// The initializer is a constant expression, so the array is filled before any dynamic
// initialization and other static objects may use it.
const std::array<WebPlayVariant, kWebPlayVariantCount> kAllWebPlayVariants = makeAllVariants();

std::string_view rawValue(WebPlayKind kind) { return kKindInfo[static_cast<std::size_t>(kind)].rawValue; }

// Compares the whole text exactly, prefix and case included: "webplay.push" is found, "push" is
// not.
std::optional<WebPlayKind> webPlayKindFromRawValue(std::string_view text) {
    for (WebPlayKind kind : kAllWebPlayKinds) {
        if (rawValue(kind) == text) return kind;
    }
    return std::nullopt;
}

std::string_view caseName(WebPlayKind kind) { return kKindInfo[static_cast<std::size_t>(kind)].caseName; }

double defaultWeight(WebPlayKind kind) { return kKindInfo[static_cast<std::size_t>(kind)].weight; }

double defaultCooldownSeconds(WebPlayKind kind) {
    return kKindInfo[static_cast<std::size_t>(kind)].cooldownSeconds;
}

std::string_view rawValue(WebPlayVariant variant) { return variantInfo(variant).rawValue; }

// Variant texts carry no prefix; unknown or empty text gives no value.
std::optional<WebPlayVariant> webPlayVariantFromRawValue(std::string_view text) {
    for (WebPlayVariant variant : kAllWebPlayVariants) {
        if (rawValue(variant) == text) return variant;
    }
    return std::nullopt;
}

WebPlayKind webPlayKind(WebPlayVariant variant) { return variantInfo(variant).kind; }

// The view points into a static array, so it stays valid for as long as the program runs.
std::span<const WebPlayVariant> variantsFor(WebPlayKind kind) {
    const VariantRun& run = kVariantRuns[static_cast<std::size_t>(kind)];
    return std::span<const WebPlayVariant>(kAllWebPlayVariants).subspan(run.first, run.count);
}

std::string_view primaryClipID(WebPlayVariant variant) { return variantInfo(variant).primaryClip; }

std::string_view fallbackClipID(WebPlayVariant variant) { return variantInfo(variant).fallbackClip; }

// Leaves out the kind's previous variant and draws among the rest, with a separate chance for the
// swat combo. As every kind has at least two variants, none comes twice in a row, and kinds with
// exactly two simply alternate after the first draw. A kind with a fourth variant would need
// larger arrays here.
WebPlayVariant WebPlayVariantPicker::pick(WebPlayKind kind, double secondsSinceUserInput, RandomSource& random) {
    const std::span<const WebPlayVariant> all = variantsFor(kind);
    // At most three variants per kind.
    std::array<WebPlayVariant, 3> candidates{};
    std::size_t count = 0;
    const auto last = lastVariantByKind.find(kind);
    // The size test keeps a kind with a single variant from losing its only candidate, so `count`
    // is at least 1 below.
    const bool dropLast = all.size() >= 2 && last != lastVariantByKind.end();
    for (WebPlayVariant variant : all) {
        if (dropLast && variant == last->second) continue;
        candidates[count++] = variant;
    }

    WebPlayVariant chosen = candidates[0];
    const auto candidateSpan = std::span<const WebPlayVariant>(candidates).first(count);
    const bool comboAvailable =
        kind == WebPlayKind::swat &&
        std::find(candidateSpan.begin(), candidateSpan.end(), WebPlayVariant::swatCombo) != candidateSpan.end();
    // The combo is decided first and the others share what is left. After a swatSingle and 10 s
    // since the last input, a draw of 0.3 is below 0.4 and gives the combo, while 0.5 leaves only
    // swatThenSniff. From exactly 30 s on, the chance is 0.78.
    if (comboAvailable) {
        const double p =
            secondsSinceUserInput >= kSwatComboIdleSeconds ? kSwatComboChanceIdle : kSwatComboChanceActive;
        const double u = random.nextUnit();
        if (p > u) {
            chosen = WebPlayVariant::swatCombo;
        } else {
            std::array<WebPlayVariant, 3> others{};
            std::size_t otherCount = 0;
            for (WebPlayVariant variant : candidateSpan) {
                if (variant != WebPlayVariant::swatCombo) others[otherCount++] = variant;
            }
            // With no other candidate the combo is taken, which avoids drawing an index from an
            // empty set.
            chosen = otherCount == 0 ? WebPlayVariant::swatCombo : others[random.nextBelow(otherCount)];
        }
    } else {
        chosen = candidates[random.nextBelow(count)];
    }
    // Recorded when picked, not when played, so a plan that is thrown away later still counts as
    // the last one.
    lastVariantByKind[kind] = chosen;
    return chosen;
}

// Takes over the fields and raises a swat count of 0 or less to 1, so a finished plan starts with
// at least one swat.
WebPlayPlan::WebPlayPlan(WebPlayPlanFields fields) : WebPlayPlanFields(std::move(fields)) {
    if (swatCount < 1) swatCount = 1;
}

}  // namespace nappaw
