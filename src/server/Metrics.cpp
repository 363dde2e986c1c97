/*
 * Stores usage events and the metrics preferences in Defaults, and converts events to and from
 * JSON. MetricsOutbox keeps no events in memory: each operation loads the stored array, drops
 * events past the age limit, and writes back if needed, all under the outbox's own mutex.
 * MetricsPreferences is stateless and does its check-then-write steps under one process-wide
 * mutex. Switching metrics off there also removes the default outbox key, so queued events go with
 * the consent.
 */
#include "server/Metrics.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

#include "base/Defaults.hpp"
#include "base/NotificationCenter.hpp"
#include "crypto/SecureRandom.hpp"
#include "fish/wire/StrictJson.hpp"

namespace nappaw {

using nlohmann::json;

namespace {

constexpr std::size_t kMinimumAnonIdLength = 8;  // a stored id of 7 characters or fewer does not count

std::int64_t millisTruncated(double seconds) {
    // The fraction is cut, not rounded: 1.9996 s becomes 1999 ms. Casting a double outside the
    // 64-bit range is undefined, so NaN and infinities become 0 and the rest is clamped just below
    // 2^63.
    const double millis = std::trunc(seconds * 1000.0);
    if (!std::isfinite(millis)) return 0;
    constexpr double kLimit = 9.2e18;
    return static_cast<std::int64_t>(std::clamp(millis, -kLimit, kLimit));
}

// Older than seven days. An age past the 64-bit range (a ts far in the past) counts as old.
bool tooOld(std::int64_t nowMillis, std::int64_t ts) {
    std::int64_t age = 0;
    // The subtraction overflows either for a hugely negative ts, which is old, or for a large
    // positive ts against a negative clock, which is not. An event dated in the future has a
    // negative age and is kept, as is one exactly seven days old.
    if (__builtin_sub_overflow(nowMillis, ts, &age)) return ts < 0;
    return age > MetricsOutbox::maxAgeMillis;
}

}  // namespace

void to_json(json& j, const MetricsValue& v) {
    std::visit(
        [&j](const auto& value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, double>) {
                // The JSON library would print a non-finite number as null, which from_json below
                // refuses, and one such value would make the whole stored queue unreadable.
                if (!std::isfinite(value)) throw std::invalid_argument("metrics value is not a finite number");
            }
            j = value;
        },
        v.value());
}

void from_json(const json& j, MetricsValue& v) {
    if (j.is_boolean()) v = MetricsValue(j.get<bool>());
    else if (j.is_number_integer()) v = MetricsValue(wirejson::asInt(j, "props"));
    else if (j.is_number()) v = MetricsValue(j.get<double>());
    else if (j.is_string()) v = MetricsValue(j.get<std::string>());
    else throw WireDecodeError("metrics value: expected a boolean, number or string");
}

void to_json(json& j, const MetricsEvent& v) {
    json props = json::object();
    for (const auto& [key, value] : v.props) props[key] = value;
    j = json{{"id", v.id}, {"event", v.event}, {"ts", v.ts}, {"props", std::move(props)}};
}

void from_json(const json& j, MetricsEvent& v) {
    wirejson::requireObject(j, "metrics event");
    MetricsEvent out;
    out.id = wirejson::requireString(j, "id");
    out.event = wirejson::requireString(j, "event");
    out.ts = wirejson::requireInt(j, "ts");
    const auto& props = wirejson::require(j, "props");
    wirejson::requireObject(props, "props");
    for (const auto& [key, value] : props.items()) out.props.emplace(key, value.get<MetricsValue>());
    // Only a fully decoded event replaces the target; a bad field throws earlier and leaves it
    // unchanged.
    v = std::move(out);
}

std::string makeLowercaseUUID() {
    std::array<std::uint8_t, 16> bytes{};
    if (!SecureRandom::fill(bytes)) {
        // The secure generator failing is not worth losing an event over.
        std::random_device device;
        for (auto& b : bytes) b = static_cast<std::uint8_t>(device());
    }
    // Only the upper four bits are replaced, so 0xAB becomes 0x4B and the third group starts with
    // 4. In byte 8 the top two bits become 10, so 0xFF turns into 0xBF.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Dashes before bytes 4, 6, 8 and 10 give the usual 8-4-4-4-12 digit groups, 36 characters
        // in all.
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += kHex[bytes[i] >> 4];
        out += kHex[bytes[i] & 0xF];
    }
    return out;
}

// MARK: preferences

std::mutex& MetricsPreferences::lock() {
    // One mutex for the whole process, created on first use. It is not recursive, so a method
    // holding it must not call another method of this class.
    static std::mutex mutex;
    return mutex;
}

bool MetricsPreferences::isEnabled(const Defaults& defaults) {
    std::lock_guard guard(lock());
    // Reporting is on until a stored false says otherwise.
    return defaults.boolValue(enabledKey).value_or(true);
}

void MetricsPreferences::setEnabled(Defaults& defaults, bool enabled, NotificationCenter* notifications) {
    {
        std::lock_guard guard(lock());
        defaults.setBool(enabledKey, enabled);
        // The new id is written in the same locked step as the switch, so events sent after
        // metrics are turned on again cannot be joined to the earlier id.
        if (!enabled) {
            defaults.remove(outboxKey);
            defaults.setString(anonIdKey, "anon-" + makeLowercaseUUID());
        }
    }
    // Posted after the lock is released: an observer that calls isEnabled from its handler would
    // otherwise deadlock on the same mutex.
    if (notifications) notifications->post(didChangeNotification);
}

std::string MetricsPreferences::anonymousId(Defaults& defaults) {
    std::lock_guard guard(lock());
    // The length is counted in bytes. A generated id has 41, the "anon-" prefix plus a
    // 36-character UUID, so it passes this check on later calls.
    if (auto stored = defaults.string(anonIdKey); stored && stored->size() >= kMinimumAnonIdLength) return *stored;
    std::string fresh = "anon-" + makeLowercaseUUID();
    defaults.setString(anonIdKey, fresh);
    return fresh;
}

double MetricsPreferences::firstOpenDate(Defaults& defaults, double nowSeconds) {
    std::lock_guard guard(lock());
    // A stored zero, negative or NaN value fails the comparison and is replaced by the current
    // time.
    if (auto stored = defaults.number(firstOpenAtKey); stored && *stored > 0) return *stored;
    defaults.setNumber(firstOpenAtKey, nowSeconds);
    return nowSeconds;
}

bool MetricsPreferences::markActiveDay(Defaults& defaults, std::string_view dayKey) {
    std::lock_guard guard(lock());
    // With nothing stored the optional differs from every key, so the first day is marked as new.
    if (defaults.string(lastActiveDayKey) == dayKey) return false;
    defaults.setString(lastActiveDayKey, dayKey);
    return true;
}

bool MetricsPreferences::claimOnceFlag(Defaults& defaults, std::string_view key) {
    std::lock_guard guard(lock());
    // Test and set share one lock hold, so of two competing callers exactly one gets true.
    if (defaults.boolValue(key).value_or(false)) return false;
    defaults.setBool(key, true);
    return true;
}

// MARK: outbox

MetricsOutbox::MetricsOutbox(Defaults& defaults, std::string storageKey)
    : defaults_(defaults), storageKey_(std::move(storageKey)) {}

// The caller must hold lock_. Events keep their stored order, oldest append first. The flag
// reports age pruning only: for missing or unreadable data it stays false, so all() leaves such
// data alone, while a successful append replaces it.
std::vector<MetricsEvent> MetricsOutbox::loadPruned(std::int64_t nowMillis, bool& dropped) const {
    dropped = false;
    const auto stored = defaults_.value(storageKey_);
    if (!stored) return {};
    auto decoded = decodeJsonValue<std::vector<MetricsEvent>>(*stored);
    if (!decoded || !stored->is_array()) return {};
    const auto before = decoded->size();
    std::erase_if(*decoded, [nowMillis](const MetricsEvent& e) { return tooOld(nowMillis, e.ts); });
    dropped = decoded->size() != before;
    return std::move(*decoded);
}

void MetricsOutbox::save(const std::vector<MetricsEvent>& events) {
    if (events.empty()) {
        // An empty queue is stored as an absent key, which loadPruned reads back as empty.
        defaults_.remove(storageKey_);
        return;
    }
    try {
        defaults_.set(storageKey_, json(events));
    } catch (const std::exception&) {
        // Not encodable: nothing is written.
    }
}

std::vector<MetricsEvent> MetricsOutbox::all(double nowSeconds) {
    std::lock_guard guard(lock_);
    bool dropped = false;
    auto events = loadPruned(millisTruncated(nowSeconds), dropped);
    // A plain read writes to Defaults only when pruning changed something.
    if (dropped) save(events);
    return events;
}

bool MetricsOutbox::append(const MetricsEvent& event, double nowSeconds) {
    if (event.event.empty()) return false;
    const std::int64_t nowMillis = millisTruncated(nowSeconds);
    if (tooOld(nowMillis, event.ts)) return false;
    std::lock_guard guard(lock_);
    bool dropped = false;
    auto events = loadPruned(nowMillis, dropped);
    // Ids are unique in the queue, and remove depends on them to pick out events.
    for (const auto& queued : events)
        if (queued.id == event.id) return false;
    events.push_back(event);
    // The cap drops from the front: at 200 stored events, a new one makes 201 and the oldest is
    // erased.
    if (events.size() > maxEvents) events.erase(events.begin(), events.end() - maxEvents);
    save(events);
    return true;
}

void MetricsOutbox::remove(const std::set<std::string>& ids, double nowSeconds) {
    if (ids.empty()) return;
    std::lock_guard guard(lock_);
    bool dropped = false;
    // The queue is read again under the lock, so events appended while a batch was being sent are
    // kept and only the given ids go.
    auto events = loadPruned(millisTruncated(nowSeconds), dropped);
    std::erase_if(events, [&ids](const MetricsEvent& e) { return ids.contains(e.id); });
    save(events);
}

void MetricsOutbox::clear() {
    std::lock_guard guard(lock_);
    defaults_.remove(storageKey_);
}

}  // namespace nappaw
