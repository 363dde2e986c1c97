#pragma once
// The one store of tuning numbers. Every behaviour reads its numbers from it by string key,
// as doubles in the unit the key's suffix names. Built-in defaults, overlaid once, at
// construction, by the resource "params.json". Created once by the app and passed by
// reference; every operation may be called from any thread.
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/RandomSource.hpp"
#include "motion/MotionLibraryVersion.hpp"
#include "motion/StringHash.hpp"

namespace nappaw {

class NotificationCenter;
class ResourceFolder;
class RunLoop;

class MacMotionParamsStore {
public:
    struct Entry {
        std::string_view key;
        double defaultValue;
    };

    // What a reload does when the values changed.
    enum class ChangeNotice {
        none,            // post nothing
        postNow,         // post on the calling thread (must be the main actor)
        postOnMainLoop,  // post later through the main run loop
    };

    // The result of reading a tuning file, before it is swapped in.
    struct Reading {
        std::map<std::string, double, std::less<>> values;  // every built-in key
        MotionLibraryVersion library = MotionLibraryVersion::v5;
        std::vector<std::string> diagnostics;
    };

    static constexpr std::string_view changedNotificationName =
        "com.quorvel.nappaw.macMotionParamsChanged";
    static constexpr std::size_t builtInKeyCount = 215;

    // Built-in defaults only: no file, no notifications, system random.
    MacMotionParamsStore();
    // Reads "params.json" from `resources` (all defaults when null or missing). The
    // notification centre and the main loop are used only for change notices; `random`
    // drives jitteredDwell (system random when null).
    MacMotionParamsStore(const ResourceFolder* resources, NotificationCenter* notifications,
                         std::unique_ptr<RandomSource> random = nullptr,
                         RunLoop* mainLoop = nullptr);
    ~MacMotionParamsStore();
    MacMotionParamsStore(const MacMotionParamsStore&) = delete;
    MacMotionParamsStore& operator=(const MacMotionParamsStore&) = delete;

    // The tuning value: 0 for a key outside the built-in table; never negative;
    // "petSizePt" at least 40; the count keys at most 100.
    double value(std::string_view key) const;

    // The debug override when set, else the library the file named (v5 by default).
    MotionLibraryVersion motionLibrary() const;
    void setDebugMotionLibraryOverride(std::optional<MotionLibraryVersion> library);

    // Seconds the pet looks before a big jump of riseBodies; randomUnit in 0 … 1.
    double bigJumpLookSeconds(double riseBodies, double randomUnit) const;
    // seconds scaled by a log-uniform factor between the two dwell-jitter factors.
    double jitteredDwell(double seconds);

    int settleStrollSegmentsMin() const;
    int settleStrollSegmentsMax() const;
    int cursorPlayChaseStepsMin() const;
    int cursorPlayChaseStepsMax() const;

    // 2 busy, 1 slow drift, 0 still.
    int cursorPlaySpeedClass(bool leftButtonHeld, double secondsSincePointerMoved,
                             double pointerSpeedBodiesPerSecond,
                             double secondsSinceLastInput) const;

    // Rereads the file over the built-in table; true when values or library changed.
    bool reload(ChangeNotice notice);
    // Posts changedNotificationName (main actor).
    void postChanged();

    const std::optional<std::filesystem::path>& bundleURL() const { return bundleURL_; }
    // Keys asked for that are not in the built-in table, once each.
    std::set<std::string, std::less<>> loggedUnknownKeys() const;

    // The built-in table in its fixed order.
    static std::span<const Entry> builtInTable();
    static const std::unordered_map<std::string_view, double>& defaultValues();
    // Default of a key; 0 outside the table.
    static double defaultValue(std::string_view key);
    static const std::set<std::string_view>& countKeys();
    static double sanitized(double value, std::string_view key);
    // Reads a tuning file (none: all defaults), with the diagnostic lines of each problem.
    static Reading readParamsFile(const std::optional<std::filesystem::path>& path,
                                  std::string_view label = "bundle params.json");
    // Shortest text that reads back as the same double, with ".0" for whole numbers.
    static std::string formatDefault(double value);

private:
    int roundedCount(std::string_view key) const;

    mutable std::mutex lock_;
    std::optional<std::filesystem::path> bundleURL_;
    std::unordered_map<std::string, double, TransparentStringHash, std::equal_to<>> values_;
    std::map<std::string, double, std::less<>> overrides_;
    MotionLibraryVersion motionLibraryValue_ = MotionLibraryVersion::v5;
    std::optional<MotionLibraryVersion> debugMotionLibraryOverride_;
    mutable std::set<std::string, std::less<>> loggedUnknownKeys_;
    std::unique_ptr<RandomSource> random_;  // under lock_
    NotificationCenter* notifications_ = nullptr;
    RunLoop* mainLoop_ = nullptr;
};

}  // namespace nappaw
