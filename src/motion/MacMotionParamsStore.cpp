/*
 * Overlays the built-in table with the numbers of an optional JSON file and serves them by key to
 * callers on different threads. A reload parses the file into a separate Reading, then compares it
 * and swaps it in under lock_, and posts a change notice only after the lock is released. Lookups
 * copy one number out under the same lock and sanitise it on the way. The derived helpers for look
 * times, dwell jitter, counts and pointer speed are built on those lookups, so each of them
 * follows the latest reload. Because lock_ is not recursive, no code holding it may call value().
 */
#include "motion/MacMotionParamsStore.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>

#include <nlohmann/json.hpp>

#include "base/JsonRead.hpp"
#include "base/NotificationCenter.hpp"
#include "base/RandomSource.hpp"
#include "base/RunLoop.hpp"
#include "platform/ResourceFolder.hpp"

namespace nappaw {

namespace {

// The built-in table: every key a behaviour reads, with its default, in fixed order.
constexpr MacMotionParamsStore::Entry kBuiltInTable[] = {
    {"petSizePt", 104},
    {"maxLeapRiseBodies", 1.8},
    {"maxLeapUpDXBodies", 1.8},
    {"maxLeapDownDXBodies", 2.2},
    {"groundReturnPauseMinSeconds", 1.5},
    {"groundReturnPauseMaxSeconds", 3},
    {"gazeTurnDeadZoneBodies", 0.45},
    {"headPatHalfWidthBodies", 0.3},
    {"headPatMinHeightBodies", 0.55},
    {"scruffGripBelowPointerBodies", 0.6},
    {"dragThresholdPt", 8},
    {"walkAverageRate", 2},
    {"walkTravelGain", 1},
    {"nearEdgeOuterGapBodies", 1.2},
    {"nearEdgeStopBesideBodies", 0.6},
    {"edgeOffscreenBodies", 1},
    {"settleMinSeconds", 3},
    {"settleMaxSeconds", 8},
    {"settleStrollSegmentsMin", 2},
    {"settleStrollSegmentsMax", 3},
    {"settleStrollSegmentMinBodies", 1.2},
    {"settleStrollSegmentMaxBodies", 4},
    {"settleStrollEndMarginBodies", 0.6},
    {"settleStrollMinSpanBodies", 1.2},
    {"sleepWindowAfterSeconds", 90},
    {"sleepWindowQuietSeconds", 60},
    {"sleepTreeQuietMinSeconds", 45},
    {"sleepTreeQuietMaxSeconds", 90},
    {"sleepDirectChance", 0.15},
    {"sleepYawnToCurlSeconds", 3},
    {"idleBreathAwakeScale", 0.022},
    {"idleBreathAsleepScale", 0.025},
    {"idleBlinkMinSeconds", 2.5},
    {"idleBlinkMaxSeconds", 6},
    {"idleMicroMinSeconds", 8},
    {"idleMicroMaxSeconds", 20},
    {"idleSitReturnSeconds", 0.6},
    {"cursorPlayIntervalMinMinutes", 10},
    {"cursorPlayIntervalMaxMinutes", 18},
    {"cursorPlayChance", 0.5},
    {"cursorPlayStillMinSeconds", 3},
    {"cursorPlayStillMaxSeconds", 5},
    {"cursorPlaySlowBodiesPerSecond", 1},
    {"cursorPlayFastBodiesPerSecond", 8},
    {"cursorPlayChaseStepsMin", 2},
    {"cursorPlayChaseStepsMax", 3},
    {"cursorPlayStareMinSeconds", 1.5},
    {"cursorPlayStareMaxSeconds", 3},
    {"cursorPlayKeepClearBodies", 0.6},
    {"jumpSmallMaxRiseBodies", 1.65},
    {"jumpSmallApexBodies", 0.1},
    {"jumpSmallAirMinSeconds", 0.35},
    {"jumpSmallAirMaxSeconds", 0.45},
    {"jumpBigApexBodies", 0.14},
    {"jumpBigAirMinSeconds", 0.38},
    {"jumpBigAirMaxSeconds", 0.58},
    {"jumpStepDownMaxDropBodies", 1.25},
    {"jumpStepDownAirMaxSeconds", 0.4},
    {"jumpCrouchMaxScale", 0.08},
    {"jumpBigLookMinSeconds", 1},
    {"jumpBigLookMaxSeconds", 3},
    {"jumpBigGiveUpChance", 0.1},
    {"jumpSmallPauseMinSeconds", 0.2},
    {"jumpSmallPauseMaxSeconds", 0.6},
    {"jumpAnticipationMinSeconds", 0.3},
    {"jumpAnticipationMaxSeconds", 0.8},
    {"landSettleMinSeconds", 0.4},
    {"landSettleMaxSeconds", 1.2},
    {"landAnticipateBodies", 0.45},
    {"stepStoneGapMinSeconds", 0.5},
    {"stepStoneGapMaxSeconds", 2},
    {"dwellJitterMinFactor", 0.5},
    {"dwellJitterMaxFactor", 2},
    {"jumpWindowLookMinSeconds", 0.6},
    {"jumpWindowLookMaxSeconds", 1.2},
    {"ledgeReachBodies", 0.6},
    {"typingNeedSeconds", 1.5},
    {"typingNeedMinKeys", 6},
    {"typingGapSeconds", 4},
    {"typingCooldownMinutes", 0},
    {"typingNaturalCooldownSeconds", 0},
    {"typingLeaveAfterSeconds", 30},
    {"typingPropsFadeSeconds", 0.25},
    {"typingMouseRunSeconds", 0.45},
    {"typingMouseRunGapSeconds", 0.5},
    {"typingMouseSwitchDistanceDip", 48},
    {"typingModeMinSeconds", 0.6},
    {"typingBackKeys", 4},
    {"typingBackWindowSeconds", 3},
    {"typingBackMouseIdleSeconds", 3.5},
    {"typingPushGapSeconds", 0.4},
    {"typingReminderGapSeconds", 5},
    {"typingReminderMaxMinutes", 30},
    {"typingMoveDeadzoneDip", 2},
    {"typingApproachTimeoutSeconds", 40},
    {"typingSwitchTimeoutSeconds", 3},
    {"typingLeaveTimeoutSeconds", 45},
    {"typingPawTimeoutSeconds", 1},
    {"typingWakeChance", 0.5},
    {"typingSleepRerollGapSeconds", 3},
    {"typingWatchHz", 4},
    {"typingActiveHz", 60},
    {"typingIntensityPerKey", 0.65},
    {"typingIntensityDecaySeconds", 0.2},
    {"typingLoopMinRate", 0.9},
    {"typingLoopMaxRate", 2.5},
    {"typingRateSmoothHalfLifeSeconds", 0.045},
    {"typingQuietAfterSeconds", 60},
    {"typingLayersEnabled", 1},
    {"typingTailTypingRate", 0.9},
    {"typingTailPauseRate", 0.35},
    {"typingTailIdleRate", 0.25},
    {"typingTailDampingTauSeconds", 0.25},
    {"typingTailPauseRampSeconds", 1.2},
    {"typingTailIdleAfterSeconds", 8},
    {"typingTailBurstRate", 2},
    {"typingTailBurstDurationSeconds", 0.35},
    {"typingTailBurstCooldownSeconds", 2},
    {"typingTailBurstKeysPerSecond", 7},
    {"typingTailMicroRate", 1.6},
    {"typingTailMicroDurationSeconds", 0.4},
    {"typingHeadDriftRate", 0.42},
    {"typingHeadGlanceCooldownSeconds", 6},
    {"typingHeadHalfLidWakeSeconds", 0.2},
    {"typingBlinkFastTypingScale", 1.5},
    {"typingBlinkDoubleChance", 0.2},
    {"typingBlinkDurationSeconds", 0.34},
    {"interruptWaitMaxSeconds", 0.3},
    {"interruptRewindMaxSeconds", 0.3},
    {"interruptFastForwardMaxRate", 2.5},
    {"interruptNoticeSeconds", 0.15},
    {"interruptRetractRate", 2.3},
    {"postureStandUpRate", 1.85},
    {"postureSitDownRate", 1.85},
    {"postureTransitionGraceSeconds", 0.25},
    {"walkLandingMaxSeconds", 0.2},
    {"headphoneProbeTimeoutSeconds", 2},
    {"headphoneReadyDowngradeGraceSeconds", 1.5},
    {"headphoneRouteChangeDebounceSeconds", 0.5},
    {"uiHopNearbyChance", 0.35},
    {"uiHopNearbyCooldownSeconds", 90},
    {"uiHopStopChance", 0.35},
    {"uiHopRestDozeChance", 0.4},
    {"uiHopRestMinSeconds", 20},
    {"uiHopRestMaxSeconds", 180},
    {"uiHopRowWalkChance", 0.25},
    {"uiHopDownChance", 0.5},
    {"uiHopDownMaxRiseBodies", 2.2},
    {"watchWritingPauseSeconds", 20},
    {"watchWritingCooldownSeconds", 300},
    {"followWindowDwellSeconds", 60},
    {"followWindowCooldownSeconds", 600},
    {"webPlayStareMinSeconds", 0.4},
    {"webPlayStareMaxSeconds", 1.2},
    {"webPlayGlobalCooldownSeconds", 45},
    {"webPlayRepeatCooldownSeconds", 120},
    {"webPlayAutonomousWeight", 1},
    {"webPlayDevWeightBoost", 2.5},
    {"webPlayWordRestoreMinSeconds", 2},
    {"webPlayWordRestoreMaxSeconds", 4},
    {"webPlayImageNapMinSeconds", 20},
    {"webPlayImageNapMaxSeconds", 180},
    {"webPlayPounceHoldSeconds", 0.4},
    {"webPlayGapNapReadSeconds", 60},
    {"webPlayStartleRadiusBodies", 2},
    {"webPlayWeightPush", 1.35},
    {"webPlayWeightSwat", 1.3},
    {"webPlayWeightImageNap", 1.25},
    {"webPlayWeightWatch", 1.2},
    {"webPlayWeightPounce", 1.45},
    {"webPlayWeightTabs", 0.9},
    {"webPlayWeightGapNap", 0.85},
    {"webPlayWeightStartle", 1.15},
    {"webPlayWeightBlankWait", 0.7},
    {"webPlayWeightInputWatch", 0.85},
    {"webPlayWeightSurf", 1.1},
    {"webPlayWeightCornerRub", 0.95},
    {"webPlayWeightLinkTease", 0.8},
    {"webPlayWeightScrollTrack", 0.75},
    {"webPlayWeightImageSniff", 0.85},
    {"webPlayCooldownPush", 55},
    {"webPlayCooldownSwat", 45},
    {"webPlayCooldownImageNap", 120},
    {"webPlayCooldownWatch", 110},
    {"webPlayCooldownPounce", 35},
    {"webPlayCooldownTabs", 95},
    {"webPlayCooldownGapNap", 150},
    {"webPlayCooldownStartle", 22},
    {"webPlayCooldownBlankWait", 90},
    {"webPlayCooldownInputWatch", 65},
    {"webPlayCooldownSurf", 18},
    {"webPlayCooldownCornerRub", 70},
    {"webPlayCooldownLinkTease", 45},
    {"webPlayCooldownScrollTrack", 65},
    {"webPlayCooldownImageSniff", 80},
    {"boxWiggleQuietMinSeconds", 2},
    {"boxWiggleQuietMaxSeconds", 12},
    {"boxWiggleWeightGentleRock", 3.2},
    {"boxWiggleWeightKickLift", 2.2},
    {"boxWiggleWeightScoot", 1.6},
    {"boxWiggleWeightScratchBurst", 2},
    {"boxWiggleWeightBigShift", 0.65},
    {"boxWiggleWeightLongQuiet", 1.1},
    {"boxWiggleGentleTiltMinDeg", 1},
    {"boxWiggleGentleTiltMaxDeg", 3},
    {"boxWiggleKickLiftMinPt", 2},
    {"boxWiggleKickLiftMaxPt", 6},
    {"boxWiggleScootMinPt", 2},
    {"boxWiggleScootMaxPt", 10},
    {"boxWiggleScratchDurationMinSeconds", 0.4},
    {"boxWiggleScratchDurationMaxSeconds", 1.2},
    {"boxWiggleBigTiltMinDeg", 4},
    {"boxWiggleBigTiltMaxDeg", 7},
    {"boxWiggleExitStopSeconds", 0.35},
    {"boxWiggleQuietModeIntervalScale", 2.4},};
// builtInKeyCount must change together with the table. This counts rows, not distinct keys: a key
// listed twice would still pass, and the default maps would keep the value of its first row.
static_assert(std::size(kBuiltInTable) == MacMotionParamsStore::builtInKeyCount);

// Applies to petSizePt alone; the other keys have a floor of 0.
constexpr double kPetSizeFloorPt = 40;
// Integer count keys: a larger number of segments or steps is a typo, not a wish.
constexpr double kCountKeyCeiling = 100;

// Returns the complete file or nothing, so the parser is never handed a truncated text. The size
// is checked before the buffer is allocated, which bounds the memory a huge file can claim.
std::optional<std::string> readWholeFile(const std::filesystem::path& path) {
    // The error_code overload reports a missing path through ec instead of throwing, so a missing
    // file takes the same quiet fallback as an unreadable one.
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || size > kMaxResourceTextBytes) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text;
    text.resize(static_cast<std::size_t>(size));
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A short read, for example when the file shrank after its size was taken, counts as failure.
    if (in.gcount() != static_cast<std::streamsize>(text.size())) return std::nullopt;
    return text;
}

}  // namespace

MacMotionParamsStore::MacMotionParamsStore() : MacMotionParamsStore(nullptr, nullptr) {}

// Leaves the store ready for lookups: every built-in key has a value even when there is no
// resource folder or no readable file. A null `random` is replaced, so jitteredDwell can use
// random_ without a check.
MacMotionParamsStore::MacMotionParamsStore(const ResourceFolder* resources,
                                           NotificationCenter* notifications,
                                           std::unique_ptr<RandomSource> random, RunLoop* mainLoop)
    : random_(random ? std::move(random) : makeSystemRandom()),
      notifications_(notifications),
      mainLoop_(mainLoop) {
    // This is the only place the path is looked up; later reloads reread the same path. It stays
    // empty without a resource folder, and reading then gives the defaults.
    if (resources) bundleURL_ = resources->find("params", "json");
    // Seeded before the reload so that it compares the file against the defaults.
    for (const auto& entry : kBuiltInTable) values_.emplace(std::string(entry.key), entry.defaultValue);
    reload(ChangeNotice::none);
}

MacMotionParamsStore::~MacMotionParamsStore() = default;

// The span refers to a constant array with static lifetime, so callers may keep it.
std::span<const MacMotionParamsStore::Entry> MacMotionParamsStore::builtInTable() {
    return kBuiltInTable;
}

// Built once, on first use, and never modified afterwards, so it can be read without lock_. The
// string_view keys point at the literals of the table and stay valid for the whole run.
const std::unordered_map<std::string_view, double>& MacMotionParamsStore::defaultValues() {
    static const std::unordered_map<std::string_view, double> table = [] {
        std::unordered_map<std::string_view, double> out;
        for (const auto& entry : kBuiltInTable) out.emplace(entry.key, entry.defaultValue);
        return out;
    }();
    return table;
}

double MacMotionParamsStore::defaultValue(std::string_view key) {
    const auto& table = defaultValues();
    const auto it = table.find(key);
    return it == table.end() ? 0.0 : it->second;
}

// Membership adds the upper limit in sanitized(). A key read through roundedCount() has to be
// listed here, because that limit is what keeps its cast to int in range.
const std::set<std::string_view>& MacMotionParamsStore::countKeys() {
    static const std::set<std::string_view> keys = {
        "settleStrollSegmentsMin", "settleStrollSegmentsMax", "cursorPlayChaseStepsMin",
        "cursorPlayChaseStepsMax"};
    return keys;
}

// Brings a number into the range its key allows: petSizePt 10 becomes 40, a count key of 250
// becomes 100, and -3 for another key becomes 0. Applying it twice gives the same result, so
// value() can repeat it on numbers that were already cleaned when the file was read.
double MacMotionParamsStore::sanitized(double value, std::string_view key) {
    // Must come before the limits: NaN and infinity are replaced by the key's default, or 0 for an
    // unknown key, and then limited like any other number.
    if (!std::isfinite(value)) value = defaultValue(key);
    const double floor = key == "petSizePt" ? kPetSizeFloorPt : 0.0;
    value = std::max(value, floor);
    if (countKeys().contains(key)) value = std::min(value, kCountKeyCeiling);
    return value;
}

// For example 104 gives "104.0" and 0.45 stays "0.45".
std::string MacMotionParamsStore::formatDefault(double value) {
    char buffer[64];
    const auto result = std::to_chars(std::begin(buffer), std::end(buffer), value);
    std::string text(buffer, result.ptr);
    // Text with an exponent already reads as a floating-point number, and "inf" or "nan" must not
    // get a suffix.
    if (std::isfinite(value) && text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

// Works only on its arguments and the constant table, so it needs no lock. Each failure path
// returns a usable Reading with the library at v5 and a default for every built-in key, plus a
// diagnostic line saying why.
MacMotionParamsStore::Reading MacMotionParamsStore::readParamsFile(
    const std::optional<std::filesystem::path>& path, std::string_view label) {
    Reading reading;
    // Filling in the defaults first lets the early returns below hand back a full table, and means
    // a key absent from the file needs no further work.
    for (const auto& entry : kBuiltInTable) reading.values.emplace(std::string(entry.key), entry.defaultValue);
    if (!path) {
        reading.diagnostics.push_back("未找到 " + std::string(label) + "，回落 defaults");
        return reading;
    }

    // Numbers are collected under the names the file uses and matched against the table only after
    // the whole object has been walked.
    std::map<std::string, double, std::less<>> read;
    MotionLibraryVersion library = MotionLibraryVersion::v5;
    bool ok = false;
    if (auto text = readWholeFile(*path)) {
        // Bounded: a member nested past the limit makes the file unreadable (all defaults),
        // where an unbounded one would overflow the stack when shown in a diagnostic line.
        const auto json = parseJsonBounded(*text);
        // Valid JSON whose top level is an array or a plain value leaves ok false and is treated
        // like an unreadable file.
        if (json && json->is_object()) {
            ok = true;
            for (const auto& [name, member] : json->items()) {
                // A member of this name is skipped whatever its type, so a file can carry a remark
                // without causing a diagnostic.
                if (name == "note") continue;
                if (name == "motionLibrary") {
                    const auto parsed = member.is_string()
                        ? motionLibraryVersionFromRawValue(member.get_ref<const std::string&>())
                        : std::nullopt;
                    // An unknown name or a value that is not a string keeps v5 and adds a line;
                    // the numbers in the file still apply.
                    if (parsed) {
                        library = *parsed;
                    } else {
                        const std::string shown =
                            member.is_string() ? member.get<std::string>() : member.dump();
                        reading.diagnostics.push_back(std::string(label) + " 非法 motionLibrary 值 " + shown);
                    }
                    // The library name is text, so it must not fall through to the number check,
                    // which would report it as a bad key.
                    continue;
                }
                // JSON true/false are not numbers here.
                if (member.is_number() && std::isfinite(member.get<double>())) {
                    read[name] = member.get<double>();
                } else {
                    // Only this member is dropped. If it is a built-in key, the loop over the
                    // table reports it a second time as missing: {"petSizePt": true} gives both
                    // lines and keeps 104.
                    reading.diagnostics.push_back(std::string(label) + " 非数字键 " + name);
                }
            }
        }
    }
    if (!ok) {
        reading.diagnostics.push_back("读取 " + std::string(label) + " 失败（" + path->string() +
                                      "），回落 defaults");
        return reading;
    }

    reading.library = library;
    // Walking the table rather than the file fixes the order of the missing-key lines and drops
    // names the table does not know, so the result has exactly the built-in keys.
    for (const auto& entry : kBuiltInTable) {
        if (auto it = read.find(entry.key); it != read.end()) {
            reading.values[std::string(entry.key)] = sanitized(it->second, entry.key);
        } else {
            reading.diagnostics.push_back("bundle 缺键 " + std::string(entry.key) + "（用默认 " +
                                          formatDefault(entry.defaultValue) + "）");
        }
    }
    return reading;
}

// Replaces the whole table rather than merging: a key removed from the file goes back to its
// default. The result reports whether anything differed, whichever notice was asked for.
bool MacMotionParamsStore::reload(ChangeNotice notice) {
    // Read and parse without the lock; take it only to compare and swap. Problems in the
    // file fall back to the defaults silently: the diagnostic lines go nowhere.
    const Reading reading = readParamsFile(bundleURL_);

    bool changed = false;
    {
        std::lock_guard guard(lock_);
        changed = !overrides_.empty() || reading.library != motionLibraryValue_ ||
                  reading.values.size() != values_.size();
        // Exact comparison is enough because both sides are sanitised and therefore finite; a NaN
        // would differ from itself and report a change on every reload.
        if (!changed) {
            for (const auto& [key, value] : reading.values) {
                const auto it = values_.find(key);
                if (it == values_.end() || it->second != value) {
                    changed = true;
                    break;
                }
            }
        }
        // Values and library are swapped under one lock, so a lookup on another thread never meets
        // the table while it is empty.
        values_.clear();
        for (const auto& [key, value] : reading.values) values_.emplace(key, value);
        overrides_.clear();
        motionLibraryValue_ = reading.library;
    }

    // The lock is released by now. An observer that reads a value while handling the notice would
    // otherwise block on lock_ forever.
    if (changed) {
        switch (notice) {
            case ChangeNotice::none:
                break;
            case ChangeNotice::postNow:
                postChanged();
                break;
            case ChangeNotice::postOnMainLoop:
                if (mainLoop_ && notifications_) {
                    // The task captures the notification centre and not this store, so it can
                    // still run after the store is destroyed; the centre itself must outlive the
                    // task.
                    mainLoop_->post([center = notifications_] {
                        center->post(std::string(changedNotificationName));
                    });
                } else {
                    // Without a main loop the notice goes out at once on the calling thread;
                    // without a centre nothing is posted.
                    postChanged();
                }
                break;
        }
    }
    return changed;
}

// Takes no lock, so observers are free to call back into the store. It does nothing when the store
// was built without a notification centre.
void MacMotionParamsStore::postChanged() {
    if (notifications_) notifications_->post(std::string(changedNotificationName));
}

// Copies the number out under the lock and sanitises it after release, which works because
// sanitized() touches only constant tables. An unknown key gives 0 and is remembered.
double MacMotionParamsStore::value(std::string_view key) const {
    double raw = 0;
    {
        std::lock_guard guard(lock_);
        if (const auto it = values_.find(key); it != values_.end()) {
            raw = it->second;
        } else {
            raw = defaultValue(key);
            // The lookup accepts a string_view, so repeated requests for the same unknown key do
            // not build a new string each time.
            if (!loggedUnknownKeys_.contains(key)) loggedUnknownKeys_.emplace(key);
        }
    }
    return sanitized(raw, key);
}

// Returns a copy, so the caller can walk it while other threads keep adding keys.
std::set<std::string, std::less<>> MacMotionParamsStore::loggedUnknownKeys() const {
    std::lock_guard guard(lock_);
    return loggedUnknownKeys_;
}

MotionLibraryVersion MacMotionParamsStore::motionLibrary() const {
    std::lock_guard guard(lock_);
    return debugMotionLibraryOverride_.value_or(motionLibraryValue_);
}

// The override is kept apart from the file's library, so it survives reloads, and passing nullopt
// brings the file's choice back. Setting it posts no change notice.
void MacMotionParamsStore::setDebugMotionLibraryOverride(std::optional<MotionLibraryVersion> library) {
    std::lock_guard guard(lock_);
    debugMotionLibraryOverride_ = library;
}

// Blends 60 % jump height with 40 % chance into a position between the shortest and the longest
// look. With the defaults, a rise of 1.725 is halfway from 1.65 to 1.8, so share is 0.5; with
// randomUnit 0.5 the weight is 0.3 + 0.2 = 0.5, and the look lasts 1 + 2 * 0.5 = 2 seconds.
double MacMotionParamsStore::bigJumpLookSeconds(double riseBodies, double randomUnit) const {
    const double small = value("jumpSmallMaxRiseBodies");
    const double maxRise = value("maxLeapRiseBodies");
    // The file may set the largest leap at or below the small-jump limit; the minimum of 0.01
    // keeps the division from hitting zero or changing sign.
    const double span = std::max(maxRise - small, 0.01);
    double share = (riseBodies - small) / span;
    // Clamping alone would let NaN through. An unknown rise counts as the highest jump, and an
    // unknown random number, below, as 0.
    share = std::isnan(share) ? 1.0 : std::clamp(share, 0.0, 1.0);
    const double unit = std::isnan(randomUnit) ? 0.0 : std::clamp(randomUnit, 0.0, 1.0);
    const double weight = 0.6 * share + 0.4 * unit;
    const double a = value("jumpBigLookMinSeconds");
    const double b = value("jumpBigLookMaxSeconds");
    // Each bound is read on its own, so a file may give them in reverse order; sorting keeps the
    // result between the two either way.
    const double lo = std::min(a, b);
    const double hi = std::max(a, b);
    return lo + (hi - lo) * weight;
}

// Draws uniformly between the logarithms of the two factors, which makes halving as likely as
// doubling. With the defaults 0.5 and 2 the range is about -0.693 to 0.693, so a 10-second dwell
// lasts from 5 to 20 seconds, with a median of 10.
double MacMotionParamsStore::jitteredDwell(double seconds) {
    // A factor of 0 passes sanitising, and its logarithm would be minus infinity; 0.01 is the
    // smallest factor used.
    double a = std::log(std::max(value("dwellJitterMinFactor"), 0.01));
    double b = std::log(std::max(value("dwellJitterMaxFactor"), 0.01));
    if (a > b) std::swap(a, b);
    double x = a;
    {
        // The generator's state is shared between callers, so each draw is made under the lock.
        // The value() calls above take the same lock and have to finish first.
        std::lock_guard guard(lock_);
        x = random_->uniform(a, b);
    }
    return seconds * std::exp(x);
}

// Rounds to the nearest whole number, halves upward: a file value of 2.5 gives 3.
int MacMotionParamsStore::roundedCount(std::string_view key) const {
    // Sanitised to 0 … 100, so the cast cannot overflow.
    return static_cast<int>(std::max(std::round(value(key)), 0.0));
}

// Each count is read alone and is not compared with its partner: a minimum of 5 is returned as 5
// even beside a maximum of 3.
int MacMotionParamsStore::settleStrollSegmentsMin() const { return roundedCount("settleStrollSegmentsMin"); }
int MacMotionParamsStore::settleStrollSegmentsMax() const { return roundedCount("settleStrollSegmentsMax"); }
int MacMotionParamsStore::cursorPlayChaseStepsMin() const { return roundedCount("cursorPlayChaseStepsMin"); }
int MacMotionParamsStore::cursorPlayChaseStepsMax() const { return roundedCount("cursorPlayChaseStepsMax"); }

// The busy test comes first, so a held button or input within the last second gives 2 even if the
// pointer is drifting slowly. With the defaults, a speed of 0.6, movement 0.2 seconds ago and the
// last input 2 seconds ago give 1.
int MacMotionParamsStore::cursorPlaySpeedClass(bool leftButtonHeld, double secondsSincePointerMoved,
                                               double pointerSpeedBodiesPerSecond,
                                               double secondsSinceLastInput) const {
    if (leftButtonHeld || secondsSinceLastInput < 1.0 ||
        pointerSpeedBodiesPerSecond >= value("cursorPlayFastBodiesPerSecond")) {
        return 2;
    }
    // Drift needs a speed above the 0.05 noise floor and a recent movement. A speed between the
    // two thresholds, such as 3 with the defaults 1 and 8, is neither drift nor busy and gives 0.
    if (pointerSpeedBodiesPerSecond > 0.05 &&
        pointerSpeedBodiesPerSecond <= value("cursorPlaySlowBodiesPerSecond") &&
        secondsSincePointerMoved < 0.5) {
        return 1;
    }
    return 0;
}

}  // namespace nappaw
