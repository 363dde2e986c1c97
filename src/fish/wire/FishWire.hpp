#pragma once
// The fish economy's messages with the server: the wallet state, activity reports and
// spends. Plain values; JSON through to_json / from_json (include <nlohmann/json.hpp>
// where they are used). Readers take defaults for absent or null members and fail the
// whole record on a member of the wrong type.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "fish/wire/FishCatalogItem.hpp"

namespace nappaw {

struct FishWallet {
    std::int64_t earned = 0;
    std::int64_t bought = 0;
    std::optional<std::int64_t> spendable;
    std::int64_t pending = 0;
    bool paused = false;
    friend bool operator==(const FishWallet&, const FishWallet&) = default;
};

struct FishToday {
    std::string day;
    std::int64_t awarded = 0;
    std::int64_t cap = 8;
    friend bool operator==(const FishToday&, const FishToday&) = default;
};

enum class FishFactKind { stand, stretch, drinkGoal, meet };
enum class FishFactSource {
    standHour, activitySummary, pedometer, motionActivity, moveGame, idleBreak,
    squeeze, airpods, together, daily, server
};
enum class FishFactDevice { watch, iphone, mac, windows };

// A new random (version 4) UUID in its canonical upper-case text form: the id of a fact
// or of a spend request. Unique, not secret.
std::string newFishID();

std::string_view rawValue(FishFactKind kind);
std::string_view rawValue(FishFactSource source);
std::string_view rawValue(FishFactDevice device);
std::optional<FishFactKind> fishFactKind(std::string_view raw);
std::optional<FishFactSource> fishFactSource(std::string_view raw);
std::optional<FishFactDevice> fishFactDevice(std::string_view raw);

struct FishFact {
    std::string id;  // canonical upper-case UUID
    FishFactKind k = FishFactKind::stand;
    FishFactSource src = FishFactSource::idleBreak;
    FishFactDevice dev = FishFactDevice::mac;
    std::int64_t at = 0;  // epoch milliseconds
    std::int64_t tz = 0;  // seconds east of GMT, a whole multiple of 900
    std::optional<std::int64_t> reps;

    // Seconds since 1970 to "at": times 1000, halves rounded away from zero.
    static std::int64_t atFromSeconds(double secondsSince1970);
    // GMT offset to "tz": clamped to -12 h ... +14 h, rounded to whole quarter hours.
    static std::int64_t normalizedOffset(std::int64_t offsetSeconds);

    friend bool operator==(const FishFact&, const FishFact&) = default;
};

struct FishReportRequest {
    std::int64_t v = 1;
    std::vector<FishFact> facts;
    friend bool operator==(const FishReportRequest&, const FishReportRequest&) = default;
};

struct FishDroppedFact {
    std::string id;
    std::string why;
    friend bool operator==(const FishDroppedFact&, const FishDroppedFact&) = default;
};

struct FishReportResponse {
    std::vector<std::string> ack;
    std::vector<FishDroppedFact> dropped;
    FishWallet wallet;
    FishToday today;
    std::optional<std::int64_t> rules;
    std::optional<std::int64_t> catalog;
    friend bool operator==(const FishReportResponse&, const FishReportResponse&) = default;
};

struct FishEventProgress {
    std::string id;
    std::optional<std::string> kind;
    std::optional<std::string> title;
    std::optional<std::string> rewardItem;
    std::optional<std::int64_t> rewardFish;
    std::int64_t activeDays = 0;
    std::int64_t targetDays = 7;
    std::optional<std::int64_t> windowDays;
    std::optional<std::string> startDay;
    std::optional<std::string> endDay;
    std::optional<std::int64_t> endsAt;
    std::optional<std::string> status;
    bool claimed = false;
    std::optional<std::int64_t> fallbackFish;
    friend bool operator==(const FishEventProgress&, const FishEventProgress&) = default;

    // What the interface shows of an event (localized through the text catalog).
    // The built-in title of a known id, else the server's trimmed title, else "节日活动".
    std::string displayTitle() const;
    // "start – end", or the one day given; none without either.
    std::optional<std::string> dateRangeText() const;
    // The fish and the reward item's name; none when the event gives neither.
    std::optional<std::string> rewardText() const;
    // Not open, upcoming, over, reached, or the active-day progress.
    std::string statusText() const;
    // Still running: status "active", or without a status neither claimed nor at target.
    bool isRunning() const;
    // The shown order, a strict weak order for sorting: running events first, then by
    // start day (none last), then by id.
    static bool isOrderedBefore(const FishEventProgress& a, const FishEventProgress& b);
};

struct FishInviteStatus {
    bool enabled = false;
    std::int64_t rewarded = 0;
    std::int64_t cap = 5;
    friend bool operator==(const FishInviteStatus&, const FishInviteStatus&) = default;
};

struct FishWelcomeStatus {
    bool start = false;
    bool adopt = false;
    bool desktop = false;
    bool firstFriend = false;
    friend bool operator==(const FishWelcomeStatus&, const FishWelcomeStatus&) = default;
};

struct FishStateResponse {
    FishWallet wallet;
    FishToday today;
    std::vector<std::string> owned;
    std::int64_t rules = 1;
    std::optional<std::int64_t> catalogVersion;
    std::vector<FishCatalogItem> catalog;
    std::vector<FishEventProgress> events;
    std::optional<FishWelcomeStatus> welcome;
    bool packsEnabled = false;
    std::optional<FishInviteStatus> invite;

    // The "catalog" member in either form; never fails (an unreadable one is empty).
    static std::vector<FishCatalogItem> catalogFrom(const nlohmann::json& catalogMember);
    // The object form alone (keys are item ids), sorted by id; throws WireDecodeError on
    // a value that is not an object or a member of the wrong type.
    static std::vector<FishCatalogItem> catalogFromMap(const nlohmann::json& catalogObject);

    friend bool operator==(const FishStateResponse&, const FishStateResponse&) = default;
};

struct FishSpendRequest {
    std::string item;
    std::int64_t expect = 0;
    std::string requestId;
    friend bool operator==(const FishSpendRequest&, const FishSpendRequest&) = default;
};

struct FishSpendResponse {
    std::optional<bool> ok;
    std::optional<std::string> item;
    FishWallet wallet;
    std::optional<std::vector<std::string>> owned;
    std::optional<std::int64_t> price;
    friend bool operator==(const FishSpendResponse&, const FishSpendResponse&) = default;
};

void to_json(nlohmann::json& j, const FishWallet& v);
void from_json(const nlohmann::json& j, FishWallet& v);
void to_json(nlohmann::json& j, const FishToday& v);
void from_json(const nlohmann::json& j, FishToday& v);
void to_json(nlohmann::json& j, const FishFact& v);
void from_json(const nlohmann::json& j, FishFact& v);
void to_json(nlohmann::json& j, const FishReportRequest& v);
void from_json(const nlohmann::json& j, FishReportRequest& v);
void to_json(nlohmann::json& j, const FishDroppedFact& v);
void from_json(const nlohmann::json& j, FishDroppedFact& v);
void to_json(nlohmann::json& j, const FishReportResponse& v);
void from_json(const nlohmann::json& j, FishReportResponse& v);
void to_json(nlohmann::json& j, const FishEventProgress& v);
void from_json(const nlohmann::json& j, FishEventProgress& v);
void to_json(nlohmann::json& j, const FishInviteStatus& v);
void from_json(const nlohmann::json& j, FishInviteStatus& v);
void to_json(nlohmann::json& j, const FishWelcomeStatus& v);
void from_json(const nlohmann::json& j, FishWelcomeStatus& v);
void to_json(nlohmann::json& j, const FishStateResponse& v);
void from_json(const nlohmann::json& j, FishStateResponse& v);
void to_json(nlohmann::json& j, const FishSpendRequest& v);
void from_json(const nlohmann::json& j, FishSpendRequest& v);
void to_json(nlohmann::json& j, const FishSpendResponse& v);
void from_json(const nlohmann::json& j, FishSpendResponse& v);

}  // namespace nappaw
