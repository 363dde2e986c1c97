#pragma once
// Anonymous usage metrics: the event record, the preference keys and the persistent
// queue. Nothing here reports an error or logs; unreadable data counts as empty.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace nappaw {

class Defaults;
class NotificationCenter;

class MetricsValue {
public:
    using Value = std::variant<std::string, std::int64_t, double, bool>;

    MetricsValue() : value_(std::string()) {}
    MetricsValue(std::string v) : value_(std::move(v)) {}        // NOLINT: a property value
    MetricsValue(const char* v) : value_(std::string(v)) {}      // NOLINT
    MetricsValue(std::int64_t v) : value_(v) {}                  // NOLINT
    MetricsValue(int v) : value_(static_cast<std::int64_t>(v)) {}  // NOLINT
    MetricsValue(double v) : value_(v) {}                        // NOLINT
    MetricsValue(bool v) : value_(v) {}                          // NOLINT

    const Value& value() const { return value_; }

    // Same case and equal contents; a double that is not a number equals nothing.
    friend bool operator==(const MetricsValue& a, const MetricsValue& b) { return a.value_ == b.value_; }

private:
    Value value_;
};

using MetricsProps = std::map<std::string, MetricsValue, std::less<>>;

struct MetricsEvent {
    std::string id;     // lower-case UUID
    std::string event;  // e.g. "app_active"
    std::int64_t ts = 0;  // epoch milliseconds, truncated
    MetricsProps props;
    friend bool operator==(const MetricsEvent&, const MetricsEvent&) = default;
};

// A double that is not finite cannot be written: to_json throws for it.
void to_json(nlohmann::json& j, const MetricsValue& v);
// Tries a boolean, an integer, a floating-point number and a string, in that order.
void from_json(const nlohmann::json& j, MetricsValue& v);
void to_json(nlohmann::json& j, const MetricsEvent& v);
void from_json(const nlohmann::json& j, MetricsEvent& v);

// A new random UUID in lower-case text.
std::string makeLowercaseUUID();

// The preference keys. Every read and write of them goes through the one metrics lock.
class MetricsPreferences {
public:
    static constexpr std::string_view enabledKey = "metrics.enabled.v1";
    static constexpr std::string_view anonIdKey = "metrics.anonId.v1";
    static constexpr std::string_view outboxKey = "metrics.outbox.v1";
    static constexpr std::string_view firstOpenAtKey = "metrics.firstOpenAt.v1";
    static constexpr std::string_view firstOpenSentKey = "metrics.firstOpenSent.v1";
    static constexpr std::string_view ahaSentKey = "metrics.ahaSent.v1";
    static constexpr std::string_view lastActiveDayKey = "metrics.lastActiveDay.v1";
    static constexpr const char* didChangeNotification = "PelkoMetricsPreferencesDidChange";

    static std::mutex& lock();

    static bool isEnabled(const Defaults& defaults);
    // Turning off also drops the queue and replaces the anonymous id; observers are told.
    static void setEnabled(Defaults& defaults, bool enabled, NotificationCenter* notifications);
    static std::string anonymousId(Defaults& defaults);
    // Seconds since 1970 of the first open, stored now when none is.
    static double firstOpenDate(Defaults& defaults, double nowSeconds);
    // False when the day was already marked.
    static bool markActiveDay(Defaults& defaults, std::string_view dayKey);
    // Sets a once-flag under the lock; false when it was already set.
    static bool claimOnceFlag(Defaults& defaults, std::string_view key);
};

class MetricsOutbox {
public:
    static constexpr std::size_t maxEvents = 200;
    static constexpr std::int64_t maxAgeMillis = 604'800'000;  // 7 days
    static constexpr std::size_t batchSize = 32;

    explicit MetricsOutbox(Defaults& defaults, std::string storageKey = std::string(MetricsPreferences::outboxKey));

    std::vector<MetricsEvent> all(double nowSeconds);
    bool append(const MetricsEvent& event, double nowSeconds);
    void remove(const std::set<std::string>& ids, double nowSeconds);
    void clear();

private:
    std::vector<MetricsEvent> loadPruned(std::int64_t nowMillis, bool& dropped) const;
    void save(const std::vector<MetricsEvent>& events);

    Defaults& defaults_;
    std::string storageKey_;
    std::mutex lock_;
};

}  // namespace nappaw
