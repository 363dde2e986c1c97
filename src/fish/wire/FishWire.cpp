/*
 * Converts the fish messages between structs and JSON, and makes the ids, timestamps and offsets
 * that go into them. Enum values travel as text through constant tables that serve both
 * directions. Readers check for an object first, then pull members through the strict helpers,
 * which throw on a wrong type; larger records are assembled in a local and moved into the target
 * last, so a throw leaves the target as it was. The catalog is the exception to strictness: its
 * errors are caught and give an empty list. Writers leave out absent optionals.
 */
#include "fish/wire/FishWire.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <utility>

#include "fish/wire/StrictJson.hpp"

namespace nappaw {

using nlohmann::json;
using namespace wirejson;

namespace {

// Linear search by exact, case-sensitive text; an unknown name gives none, and the caller decides
// whether that is an error.
template <class E, std::size_t N>
std::optional<E> lookup(const std::array<std::pair<E, std::string_view>, N>& table, std::string_view raw) {
    for (const auto& [value, text] : table)
        if (text == raw) return value;
    return std::nullopt;
}

// The returned view points at a string literal from the table, so it stays valid for the whole
// run. A value without a row gives an empty view.
template <class E, std::size_t N>
std::string_view nameOf(const std::array<std::pair<E, std::string_view>, N>& table, E value) {
    for (const auto& [v, text] : table)
        if (v == value) return text;
    return {};
}

// These texts are the wire format, so changing one changes what is sent and what can be read. The
// array size must equal the number of rows: too many rows do not compile, while too few leave a
// blank row, which `lookup` would match for empty text.
constexpr std::array<std::pair<FishFactKind, std::string_view>, 4> kKinds{{
    {FishFactKind::stand, "stand"},
    {FishFactKind::stretch, "stretch"},
    {FishFactKind::drinkGoal, "drinkGoal"},
    {FishFactKind::meet, "meet"},
}};

// A new source needs a row here as well as its enumerator; without one it would be written as
// empty text and its name would not be recognised on reading.
constexpr std::array<std::pair<FishFactSource, std::string_view>, 11> kSources{{
    {FishFactSource::standHour, "standHour"},
    {FishFactSource::activitySummary, "activitySummary"},
    {FishFactSource::pedometer, "pedometer"},
    {FishFactSource::motionActivity, "motionActivity"},
    {FishFactSource::moveGame, "moveGame"},
    {FishFactSource::idleBreak, "idleBreak"},
    {FishFactSource::squeeze, "squeeze"},
    {FishFactSource::airpods, "airpods"},
    {FishFactSource::together, "together"},
    {FishFactSource::daily, "daily"},
    {FishFactSource::server, "server"},
}};

constexpr std::array<std::pair<FishFactDevice, std::string_view>, 4> kDevices{{
    {FishFactDevice::watch, "watch"},
    {FishFactDevice::iphone, "iphone"},
    {FishFactDevice::mac, "mac"},
    {FishFactDevice::windows, "windows"},
}};

// Converts elements in order through the from_json of T. One element that throws fails the whole
// list; no partial list is returned. An empty array gives an empty vector.
template <class T>
std::vector<T> listOf(const json& value, std::string_view what) {
    if (!value.is_array()) throw WireDecodeError(std::string(what) + ": expected array");
    std::vector<T> out;
    out.reserve(value.size());
    for (const auto& element : value) out.push_back(element.get<T>());
    return out;
}

// The first of several members that is present and not null decides; a later one is
// not looked at.
const json* firstMember(const json& object, std::initializer_list<std::string_view> keys) {
    for (auto key : keys)
        if (const auto* value = member(object, key)) return value;
    return nullptr;
}

// An absent value writes no key at all, not a null.
template <class T>
void putOptional(json& j, const char* key, const std::optional<T>& value) {
    if (value) j[key] = *value;
}

}  // namespace

// Draws four 32-bit words for the 16 bytes, then fixes 6 bits for version and variant, which
// leaves 122 drawn bits.
std::string newFishID() {
    std::random_device device;
    std::array<std::uint8_t, 16> bytes{};
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        const std::uint32_t word = device();
        // Lowest byte first: the word 0x11223344 fills the bytes 44, 33, 22, 11.
        for (std::size_t k = 0; k < 4; ++k) bytes[i + k] = static_cast<std::uint8_t>(word >> (8 * k));
    }
    // The mask keeps the low half of the byte and sets the high half to 4: 0xB7 becomes 0x47.
    // Below, the top two bits become 10, so 0xFF becomes 0xBF.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Hyphens before bytes 4, 6, 8 and 10 give groups of 8-4-4-4-12 digits: 32 digits and 4
        // hyphens, the 36 characters reserved.
        if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
        out.push_back(kHex[bytes[i] >> 4]);
        out.push_back(kHex[bytes[i] & 0x0F]);
    }
    return out;
}

std::string_view rawValue(FishFactKind kind) { return nameOf(kKinds, kind); }
std::string_view rawValue(FishFactSource source) { return nameOf(kSources, source); }
std::string_view rawValue(FishFactDevice device) { return nameOf(kDevices, device); }
std::optional<FishFactKind> fishFactKind(std::string_view raw) { return lookup(kKinds, raw); }
std::optional<FishFactSource> fishFactSource(std::string_view raw) { return lookup(kSources, raw); }
std::optional<FishFactDevice> fishFactDevice(std::string_view raw) { return lookup(kDevices, raw); }

std::int64_t FishFact::atFromSeconds(double secondsSince1970) {
    const double millis = secondsSince1970 * 1000.0;
    // Catches NaN, infinities and a product that overflowed to infinity. It must come before the
    // clamp, which would let NaN through to llround, where the result is unspecified.
    if (!std::isfinite(millis)) return 0;
    // The 64-bit maximum is about 9.22e18, so a clamped value can always be rounded into the
    // return type.
    constexpr double kLimit = 9.2e18;  // inside the 64-bit range
    return std::llround(std::clamp(millis, -kLimit, kLimit));
}

std::int64_t FishFact::normalizedOffset(std::int64_t offsetSeconds) {
    // Both limits are multiples of 900 (-48 and 56 quarter hours), so the rounding that follows
    // cannot leave the range.
    const std::int64_t clamped = std::clamp<std::int64_t>(offsetSeconds, -43200, 50400);
    // Halves round away from zero: 20000 is 22.2 quarters and gives 19800, 450 gives 900 and -450
    // gives -900.
    return std::llround(static_cast<double>(clamped) / 900.0) * 900;
}

void to_json(json& j, const FishWallet& v) {
    j = json::object();
    j["earned"] = v.earned;
    j["bought"] = v.bought;
    putOptional(j, "spendable", v.spendable);
    j["pending"] = v.pending;
    j["paused"] = v.paused;
}

void from_json(const json& j, FishWallet& v) {
    requireObject(j, "wallet");
    v = FishWallet{};
    v.earned = optionalInt(j, "earned").value_or(0);
    v.bought = optionalInt(j, "bought").value_or(0);
    // Kept absent when not sent, so a caller can tell an unknown balance from a balance of 0.
    v.spendable = optionalInt(j, "spendable");
    v.pending = optionalInt(j, "pending").value_or(0);
    v.paused = optionalBool(j, "paused").value_or(false);
}

void to_json(json& j, const FishToday& v) {
    j = json::object();
    j["day"] = v.day;
    j["awarded"] = v.awarded;
    j["cap"] = v.cap;
}

void from_json(const json& j, FishToday& v) {
    requireObject(j, "today");
    v = FishToday{};
    v.day = optionalString(j, "day").value_or("");
    v.awarded = optionalInt(j, "awarded").value_or(0);
    // The fallback repeats the member's default in FishToday; the two must change together, or a
    // message without "cap" would differ from a fresh value.
    v.cap = optionalInt(j, "cap").value_or(8);
}

void to_json(json& j, const FishFact& v) {
    j = json::object();
    j["id"] = v.id;
    j["k"] = std::string(rawValue(v.k));
    j["src"] = std::string(rawValue(v.src));
    j["dev"] = std::string(rawValue(v.dev));
    j["at"] = v.at;
    j["tz"] = v.tz;
    putOptional(j, "reps", v.reps);
}

// Stricter than the wallet reader: apart from `reps`, each member is required, since a fact has no
// sensible default id, kind or time.
void from_json(const json& j, FishFact& v) {
    requireObject(j, "fact");
    FishFact out;
    out.id = requireString(j, "id");
    const auto k = fishFactKind(requireString(j, "k"));
    const auto src = fishFactSource(requireString(j, "src"));
    const auto dev = fishFactDevice(requireString(j, "dev"));
    // An unknown name throws instead of falling back to an enumerator, so within a report one such
    // fact fails the whole "facts" list.
    if (!k || !src || !dev) throw WireDecodeError("fact: unknown k, src or dev");
    out.k = *k;
    out.src = *src;
    out.dev = *dev;
    out.at = requireInt(j, "at");
    out.tz = requireInt(j, "tz");
    out.reps = optionalInt(j, "reps");
    v = std::move(out);
}

void to_json(json& j, const FishReportRequest& v) {
    j = json::object();
    j["v"] = v.v;
    j["facts"] = v.facts;
}

void from_json(const json& j, FishReportRequest& v) {
    requireObject(j, "report");
    v.v = requireInt(j, "v");
    // The member must be present, but an empty array is accepted and gives a report without facts.
    v.facts = listOf<FishFact>(require(j, "facts"), "facts");
}

// A braced list of pairs that each start with a string becomes a JSON object, not an array.
void to_json(json& j, const FishDroppedFact& v) { j = json{{"id", v.id}, {"why", v.why}}; }

void from_json(const json& j, FishDroppedFact& v) {
    requireObject(j, "dropped");
    v.id = requireString(j, "id");
    v.why = requireString(j, "why");
}

void to_json(json& j, const FishReportResponse& v) {
    j = json::object();
    j["ack"] = v.ack;
    j["dropped"] = v.dropped;
    j["wallet"] = v.wallet;
    j["today"] = v.today;
    putOptional(j, "rules", v.rules);
    putOptional(j, "catalog", v.catalog);
}

// A missing list stays empty and a missing wallet or today keeps its struct defaults, but one
// malformed entry in "dropped" fails the whole response.
void from_json(const json& j, FishReportResponse& v) {
    requireObject(j, "report response");
    FishReportResponse out;
    if (const auto* ack = member(j, "ack")) out.ack = asStringList(*ack, "ack");
    if (const auto* dropped = member(j, "dropped")) out.dropped = listOf<FishDroppedFact>(*dropped, "dropped");
    if (const auto* wallet = member(j, "wallet")) out.wallet = wallet->get<FishWallet>();
    if (const auto* today = member(j, "today")) out.today = today->get<FishToday>();
    out.rules = optionalInt(j, "rules");
    out.catalog = optionalInt(j, "catalog");
    v = std::move(out);
}

void to_json(json& j, const FishEventProgress& v) {
    j = json::object();
    j["id"] = v.id;
    putOptional(j, "kind", v.kind);
    putOptional(j, "title", v.title);
    putOptional(j, "rewardItem", v.rewardItem);
    putOptional(j, "rewardFish", v.rewardFish);
    // The same count goes out under both names, so a reader that knows either one finds it.
    j["progressDays"] = v.activeDays;
    j["activeDays"] = v.activeDays;
    j["targetDays"] = v.targetDays;
    putOptional(j, "windowDays", v.windowDays);
    putOptional(j, "startDay", v.startDay);
    putOptional(j, "endDay", v.endDay);
    putOptional(j, "endsAt", v.endsAt);
    putOptional(j, "status", v.status);
    j["claimed"] = v.claimed;
    putOptional(j, "fallbackFish", v.fallbackFish);
}

void from_json(const json& j, FishEventProgress& v) {
    requireObject(j, "event");
    FishEventProgress out;
    out.id = requireString(j, "id");
    out.kind = optionalString(j, "kind");
    out.title = optionalString(j, "title");
    // The writer uses only "rewardItem"; the other two names are accepted on reading. An error is
    // reported as "rewardItem" whichever name held the value.
    if (const auto* reward = firstMember(j, {"rewardItem", "reward", "item"})) out.rewardItem = asString(*reward, "rewardItem");
    out.rewardFish = optionalInt(j, "rewardFish");
    // With "progressDays" 3 and "activeDays" 5 the result is 3. With neither member, the count
    // stays 0.
    if (const auto* days = firstMember(j, {"progressDays", "activeDays"})) out.activeDays = asInt(*days, "activeDays");
    out.targetDays = optionalInt(j, "targetDays").value_or(7);
    out.windowDays = optionalInt(j, "windowDays");
    out.startDay = optionalString(j, "startDay");
    out.endDay = optionalString(j, "endDay");
    out.endsAt = optionalInt(j, "endsAt");
    out.status = optionalString(j, "status");
    out.claimed = optionalBool(j, "claimed").value_or(false);
    out.fallbackFish = optionalInt(j, "fallbackFish");
    v = std::move(out);
}

void to_json(json& j, const FishInviteStatus& v) {
    j = json{{"enabled", v.enabled}, {"rewarded", v.rewarded}, {"cap", v.cap}};
}

// Absent members mean a disabled invite with nothing rewarded; the fallback cap of 5 matches the
// default in FishInviteStatus.
void from_json(const json& j, FishInviteStatus& v) {
    requireObject(j, "invite");
    v.enabled = optionalBool(j, "enabled").value_or(false);
    v.rewarded = optionalInt(j, "rewarded").value_or(0);
    v.cap = optionalInt(j, "cap").value_or(5);
}

void to_json(json& j, const FishWelcomeStatus& v) {
    j = json{{"start", v.start}, {"adopt", v.adopt}, {"desktop", v.desktop}, {"firstFriend", v.firstFriend}};
}

// A step that is not mentioned counts as not done.
void from_json(const json& j, FishWelcomeStatus& v) {
    requireObject(j, "welcome");
    v.start = optionalBool(j, "start").value_or(false);
    v.adopt = optionalBool(j, "adopt").value_or(false);
    v.desktop = optionalBool(j, "desktop").value_or(false);
    v.firstFriend = optionalBool(j, "firstFriend").value_or(false);
}

// Tries the list form for an array, then the object form. An array whose items fail also reaches
// the object reader, which rejects it, so one bad item empties the catalog instead of failing the
// whole state.
std::vector<FishCatalogItem> FishStateResponse::catalogFrom(const json& catalogMember) {
    try {
        if (catalogMember.is_array()) return listOf<FishCatalogItem>(catalogMember, "catalog");
    } catch (const std::exception&) {
        // The list form failed; the object form is tried next.
    }
    try {
        return catalogFromMap(catalogMember);
    } catch (const std::exception&) {
        return {};
    }
}

// The id comes from the key, so an "id" member inside an entry is not read. One bad entry throws
// and discards the rows already built.
std::vector<FishCatalogItem> FishStateResponse::catalogFromMap(const json& catalogObject) {
    requireObject(catalogObject, "catalog");
    std::vector<FishCatalogItem> out;
    out.reserve(catalogObject.size());
    for (const auto& [key, entry] : catalogObject.items()) {
        requireObject(entry, "catalog entry");
        // Every member is read before defaults apply, so a wrong type anywhere fails.
        const auto kind = optionalString(entry, "kind");
        const auto price = optionalInt(entry, "price");
        const auto cost = optionalInt(entry, "cost");
        const auto available = optionalBool(entry, "available");
        const auto platform = optionalString(entry, "platform");
        const auto name = optionalString(entry, "name");
        FishCatalogItem item;
        item.id = key;
        // Without a "kind" the id decides: "char.zodu" becomes a character, and an id with another
        // prefix becomes furniture.
        item.kind = kind ? *kind : (key.starts_with("char.") ? "character" : "furniture");
        // A "price" that was sent wins even at 0: price 0 with cost 30 gives 0. "cost" counts only
        // when "price" is absent or null.
        item.price = price ? *price : cost.value_or(0);
        item.available = available.value_or(true);
        // Without a "platform", "furn.mac.tree2" is limited to "mac" and "char.zodu" gets "all",
        // so rows from this form always carry a platform.
        item.platform = platform ? *platform : (key.starts_with("furn.mac.") ? "mac" : "all");
        item.name = name;
        out.push_back(std::move(item));
    }
    // Sorting makes the result independent of the order in which the object yields its keys. Keys
    // are unique, so there are no ties to settle.
    std::ranges::sort(out, {}, &FishCatalogItem::id);
    return out;
}

void to_json(json& j, const FishStateResponse& v) {
    j = json::object();
    j["wallet"] = v.wallet;
    j["today"] = v.today;
    j["owned"] = v.owned;
    j["rules"] = v.rules;
    putOptional(j, "catalogVersion", v.catalogVersion);
    // Written as an array, the form `catalogFrom` tries first when the state is read back.
    j["catalog"] = v.catalog;
    j["events"] = v.events;
    putOptional(j, "welcome", v.welcome);
    j["packsEnabled"] = v.packsEnabled;
    putOptional(j, "invite", v.invite);
}

// Errors in the wallet, the events or another strict member fail the whole state and leave `v`
// untouched; only the catalog absorbs its own errors.
void from_json(const json& j, FishStateResponse& v) {
    requireObject(j, "fish state");
    FishStateResponse out;
    if (const auto* wallet = member(j, "wallet")) out.wallet = wallet->get<FishWallet>();
    if (const auto* today = member(j, "today")) out.today = today->get<FishToday>();
    if (const auto* owned = firstMember(j, {"owned", "ownedItems"})) out.owned = asStringList(*owned, "owned");
    out.rules = optionalInt(j, "rules").value_or(1);
    out.catalogVersion = optionalInt(j, "catalogVersion");
    if (const auto* catalog = member(j, "catalog")) out.catalog = FishStateResponse::catalogFrom(*catalog);
    // "campaigns" is looked at only when "events" is absent or null; an empty "events" array still
    // counts as present and gives no events.
    if (const auto* events = firstMember(j, {"events", "campaigns"}))
        out.events = listOf<FishEventProgress>(*events, "events");
    if (const auto* welcome = member(j, "welcome")) out.welcome = welcome->get<FishWelcomeStatus>();
    out.packsEnabled = optionalBool(j, "packsEnabled").value_or(false);
    if (const auto* invite = member(j, "invite")) out.invite = invite->get<FishInviteStatus>();
    v = std::move(out);
}

void to_json(json& j, const FishSpendRequest& v) {
    j = json::object();
    j["item"] = v.item;
    j["expect"] = v.expect;
    j["requestId"] = v.requestId;
}

// There are no defaults here: a spend needs its item, its expected price and the id that lets a
// repeat be recognised.
void from_json(const json& j, FishSpendRequest& v) {
    requireObject(j, "spend request");
    v.item = requireString(j, "item");
    v.expect = requireInt(j, "expect");
    v.requestId = requireString(j, "requestId");
}

void to_json(json& j, const FishSpendResponse& v) {
    j = json::object();
    putOptional(j, "ok", v.ok);
    putOptional(j, "item", v.item);
    j["wallet"] = v.wallet;
    putOptional(j, "owned", v.owned);
    putOptional(j, "price", v.price);
}

void from_json(const json& j, FishSpendResponse& v) {
    requireObject(j, "spend response");
    FishSpendResponse out;
    out.ok = optionalBool(j, "ok");
    out.item = optionalString(j, "item");
    if (const auto* wallet = member(j, "wallet")) out.wallet = wallet->get<FishWallet>();
    // Stays absent when not sent, which keeps "no list given" apart from "owns nothing".
    if (const auto* owned = member(j, "owned")) out.owned = asStringList(*owned, "owned");
    out.price = optionalInt(j, "price");
    v = std::move(out);
}

}  // namespace nappaw
