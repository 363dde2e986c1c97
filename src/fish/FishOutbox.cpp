/*
 * Keeps the queue of fish facts and the last server snapshot as JSON in the defaults stores,
 * reading and rewriting the stored value on each operation. Queue operations work on raw JSON
 * elements through loadRaw and saveRaw, so an entry that does not decode as a fact survives a
 * rewrite; only load turns elements into facts. The snapshot is the opposite: it decodes as a
 * whole or not at all, and of two stored copies the later synced one is used.
 */
#include "fish/FishOutbox.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/Calendar.hpp"
#include "base/Defaults.hpp"
#include "fish/FishRules.hpp"
#include "fish/wire/StrictJson.hpp"
#include "wellness/AppGroupSuite.hpp"
#include "wellness/ReminderSettings.hpp"

namespace nappaw {

namespace {

// A fact is too old once more than 7 days have passed since its moment; the future is fine.
bool expired(std::int64_t atMillis, std::int64_t nowMillis) {
    // So close to the smallest 64-bit value the subtraction below would overflow, which is
    // undefined for signed integers; nothing counts as expired there.
    if (nowMillis < std::numeric_limits<std::int64_t>::min() + FishOutbox::kMaxAgeMillis) return false;
    // The limit itself still passes: with nowMillis 1,000,000,000 the limit is 395,200,000, so a
    // fact at 395,200,000 is kept and one at 395,199,999 is expired.
    return atMillis < nowMillis - FishOutbox::kMaxAgeMillis;
}

std::optional<FishFact> readFact(const nlohmann::json& element) {
    auto fact = decodeJsonValue<FishFact>(element);
    if (!fact) return std::nullopt;
    return std::move(*fact);
}

// The moment of an element, read even when the fact as a whole is not readable.
std::optional<std::int64_t> elementMoment(const nlohmann::json& element) {
    if (!element.is_object()) return std::nullopt;
    const auto found = element.find("at");
    if (found == element.end() || !found->is_number_integer()) return std::nullopt;
    // JSON integers may be unsigned and exceed the signed range; converting one would yield a
    // wrong, possibly negative moment. Without a moment, loadRaw drops the element.
    if (found->is_number_unsigned() && found->get<std::uint64_t>() > static_cast<std::uint64_t>(
                                                                          std::numeric_limits<std::int64_t>::max())) {
        return std::nullopt;
    }
    return found->get<std::int64_t>();
}

std::optional<std::string> elementID(const nlohmann::json& element) {
    if (!element.is_object()) return std::nullopt;
    const auto found = element.find("id");
    if (found == element.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

}  // namespace

FishOutbox FishOutbox::forSuites(const AppGroupSuite& suites, bool appGroupNameConfigured) {
    return FishOutbox(suites.appGroupDefaults(), suites.standardDefaults(), appGroupNameConfigured);
}

std::optional<nlohmann::json> FishOutbox::readArray() const {
    const auto read = [](const Defaults& store) -> std::optional<nlohmann::json> {
        const auto stored = store.value(kDefaultsKey);
        if (!stored || !stored->is_array()) return std::nullopt;
        return *stored;
    };
    // An empty array counts as readable, so the standard copy is consulted only when the first
    // store has no array at all.
    if (auto own = read(*defaults_)) return own;
    if (mirrorStandard_) return read(*standard_);
    return std::nullopt;
}

nlohmann::json FishOutbox::loadRaw(std::int64_t nowMillis, bool& changed) const {
    changed = false;
    nlohmann::json kept = nlohmann::json::array();
    auto stored = readArray();
    if (!stored) return kept;
    for (auto& element : *stored) {
        const auto at = elementMoment(element);
        if (!at || expired(*at, nowMillis)) {
            changed = true;
            continue;
        }
        kept.push_back(std::move(element));
    }
    return kept;
}

void FishOutbox::saveRaw(const nlohmann::json& array) const {
    defaults_->set(kDefaultsKey, array);
    if (mirrorStandard_) standard_->set(kDefaultsKey, array);
}

std::vector<FishFact> FishOutbox::load(std::int64_t nowMillis) const {
    bool changed = false;
    const nlohmann::json kept = loadRaw(nowMillis, changed);
    // Saves the raw array, not the decoded facts, so elements skipped below stay stored. The
    // result can therefore be shorter than the queue.
    if (changed) saveRaw(kept);
    std::vector<FishFact> facts;
    facts.reserve(kept.size());
    for (const auto& element : kept) {
        if (auto fact = readFact(element)) facts.push_back(std::move(*fact));
    }
    return facts;
}

// The array is built from these facts alone: undecodable elements already stored are not carried
// over, even when the facts came from load. Neither the age rule nor the size cap is applied here.
void FishOutbox::save(const std::vector<FishFact>& facts) const {
    nlohmann::json array = nlohmann::json::array();
    for (const auto& fact : facts) array.push_back(fact);
    saveRaw(array);
}

bool FishOutbox::enqueue(const FishFact& fact, const ReminderSettings& settings, std::int64_t nowMillis,
                         const Calendar& calendar) const {
    // These three checks come before the queue is read, so a refused fact leaves the stores
    // untouched.
    if (!FishRules::isEligible(fact.k, fact.src, fact.dev)) return false;
    if (expired(fact.at, nowMillis)) return false;
    if (isInQuietHours(fact.at, settings, calendar)) return false;

    bool changed = false;
    nlohmann::json queue = loadRaw(nowMillis, changed);
    for (const auto& element : queue) {
        // Compares raw ids, so an element that no longer decodes still blocks a duplicate; one
        // without a text id never matches.
        if (elementID(element) == fact.id) {
            // Even a refused duplicate stores the shortened queue if loadRaw dropped expired
            // elements.
            if (changed) saveRaw(queue);
            return false;
        }
    }
    queue.push_back(fact);
    // The cap counts undecodable elements too and cuts from the front, so age here means position
    // in the queue, not the fact's own time. A full queue of 512 grows to 513 and loses 1; a
    // stored queue of 600 grows to 601 and loses 89.
    if (queue.size() > kMaxFacts) {
        queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(queue.size() - kMaxFacts));
    }
    saveRaw(queue);
    return true;
}

void FishOutbox::remove(const std::set<std::string, std::less<>>& ids, std::int64_t nowMillis) const {
    if (ids.empty()) return;
    bool changed = false;
    nlohmann::json queue = loadRaw(nowMillis, changed);
    nlohmann::json kept = nlohmann::json::array();
    for (auto& element : queue) {
        const auto id = elementID(element);
        // An element without a text id cannot be named by the caller and is kept.
        if (id && ids.contains(*id)) continue;
        kept.push_back(std::move(element));
    }
    // Written whether or not an id matched, which also stores loadRaw's age cleanup. Removing the
    // last element leaves an empty array, not a missing key.
    saveRaw(kept);
}

// With mirroring both keys must go: if the standard copy stayed, readArray would fall back to it
// and the cleared queue would return.
void FishOutbox::clear() const {
    defaults_->remove(kDefaultsKey);
    if (mirrorStandard_) standard_->remove(kDefaultsKey);
}

// ---- the snapshot

namespace {

double requireDate(const nlohmann::json& object, std::string_view key) {
    const double millis = wirejson::requireNumber(object, key);
    // A NaN would make the comparison of syncedAt in load false whichever copy was newer, so
    // non-finite values are refused.
    if (!std::isfinite(millis)) throw WireDecodeError(std::string(key) + ": not a date");
    return millis;
}

template <class T>
T requireRecord(const nlohmann::json& object, std::string_view key) {
    return wirejson::require(object, key).get<T>();
}

}  // namespace

// All or nothing: an exception from any member discards the partly filled snapshot, so callers
// never see stored values mixed with defaults.
std::optional<FishLocalSnapshot> FishLocalSnapshot::decode(const nlohmann::json& stored) {
    try {
        wirejson::requireObject(stored, "snapshot");
        FishLocalSnapshot snapshot;
        snapshot.wallet = requireRecord<FishWallet>(stored, "wallet");
        snapshot.today = requireRecord<FishToday>(stored, "today");
        snapshot.rules = wirejson::requireInt(stored, "rules");
        const nlohmann::json& catalog = wirejson::require(stored, "catalog");
        if (!catalog.is_array()) throw WireDecodeError("catalog: not a list");
        snapshot.catalog = catalog.get<std::vector<FishCatalogItem>>();
        const nlohmann::json& events = wirejson::require(stored, "events");
        if (!events.is_array()) throw WireDecodeError("events: not a list");
        snapshot.events = events.get<std::vector<FishEventProgress>>();
        snapshot.packsEnabled = wirejson::requireBool(stored, "packsEnabled");
        // The one member that may be absent, which leaves invite unset; an exception while
        // converting a present one still rejects the whole snapshot.
        if (const nlohmann::json* invite = wirejson::member(stored, "invite")) {
            snapshot.invite = invite->get<FishInviteStatus>();
        }
        snapshot.syncedAt = requireDate(stored, "syncedAt");
        snapshot.catalogCachedAt = requireDate(stored, "catalogCachedAt");
        snapshot.lastReportAt = requireDate(stored, "lastReportAt");
        return snapshot;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

nlohmann::json FishLocalSnapshot::toJson() const {
    nlohmann::json json = {
        {"wallet", wallet},
        {"today", today},
        {"rules", rules},
        {"catalog", catalog},
        {"events", events},
        {"packsEnabled", packsEnabled},
        {"syncedAt", syncedAt},
        {"catalogCachedAt", catalogCachedAt},
        {"lastReportAt", lastReportAt},
    };
    // An unset invite is left out rather than written as null, the form decode reads back as
    // unset.
    if (invite) json["invite"] = *invite;
    return json;
}

namespace {

std::optional<FishLocalSnapshot> readSnapshot(const Defaults& store) {
    const auto stored = store.value(FishLocalSnapshot::kDefaultsKey);
    if (!stored) return std::nullopt;
    return FishLocalSnapshot::decode(*stored);
}

}  // namespace

FishLocalSnapshot FishLocalSnapshot::load(const Defaults& store) { return readSnapshot(store).value_or(empty()); }

FishLocalSnapshot FishLocalSnapshot::load(const AppGroupSuite& suites) {
    auto first = readSnapshot(suites.appGroupDefaults());
    auto second = readSnapshot(suites.standardDefaults());
    // The standard copy needs a strictly later syncedAt: 2000 against 1000 wins, 1000 against 1000
    // does not. If both references name the same store, the copies tie and the first is used.
    if (first && second) return second->syncedAt > first->syncedAt ? std::move(*second) : std::move(*first);
    if (first) return std::move(*first);
    if (second) return std::move(*second);
    return empty();
}

void FishLocalSnapshot::save(Defaults& store) const { store.set(kDefaultsKey, toJson()); }

void FishLocalSnapshot::save(const AppGroupSuite& suites, bool appGroupNameConfigured) const {
    // Built once, so both stores receive the same value.
    const nlohmann::json json = toJson();
    suites.appGroupDefaults().set(kDefaultsKey, json);
    if (appGroupNameConfigured) suites.standardDefaults().set(kDefaultsKey, json);
}

void FishLocalSnapshot::clear(const AppGroupSuite& suites, bool appGroupNameConfigured) {
    suites.appGroupDefaults().remove(kDefaultsKey);
    if (appGroupNameConfigured) suites.standardDefaults().remove(kDefaultsKey);
}

}  // namespace nappaw
