/*
 * Checks how the server's JSON is read into the fish types, how some of them are written back, and
 * how an error reply to a purchase becomes an outcome. Reading yields either a complete value or
 * an error: missing and null members take defaults, while a wrong type fails the whole response.
 * The catalog is the exception, since a broken one is read as empty and the rest is kept. The
 * error replies run as one parameterized test over a table of status and body.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "fish/wire/FishSpendOutcome.hpp"
#include "fish/wire/FishWire.hpp"
#include "fish/wire/StrictJson.hpp"

namespace nappaw {
namespace {

using nlohmann::json;

template <class T>
std::expected<T, JsonDecodeError> decode(std::string_view text) {
    return decodeJson<T>(text);
}

TEST(FishWire, EmptyObjectsGiveTheDefaults) {
    EXPECT_EQ(decode<FishWallet>("{}").value(), FishWallet{});
    // Non-zero defaults such as the cap of 8 are written out here, because a comparison with
    // FishToday{} would still pass if the default itself were changed.
    EXPECT_EQ(decode<FishToday>("{}").value(), (FishToday{"", 0, 8}));
    EXPECT_EQ(decode<FishInviteStatus>("{}").value(), (FishInviteStatus{false, 0, 5}));
    EXPECT_EQ(decode<FishWelcomeStatus>("{}").value(), FishWelcomeStatus{});
    EXPECT_EQ(decode<FishReportResponse>("{}").value(), FishReportResponse{});
    const auto state = decode<FishStateResponse>("{}").value();
    EXPECT_EQ(state, FishStateResponse{});
    EXPECT_EQ(state.rules, 1);
}

TEST(FishWire, NullTakesTheDefaultAndAWrongTypeFailsTheWholeResponse) {
    EXPECT_EQ(decode<FishToday>(R"({"cap":null})")->cap, 8);
    EXPECT_FALSE(decode<FishToday>(R"({"cap":"8"})").has_value());
    EXPECT_FALSE(decode<FishStateResponse>(R"({"today":{"cap":"8"}})").has_value());
    // A fraction is refused, not cut to 1, and so is a number too large for a double.
    EXPECT_FALSE(decode<FishWallet>(R"({"earned":1.5})").has_value());
    EXPECT_FALSE(decode<FishWallet>(R"({"earned":1e400})").has_value());
}

TEST(FishWire, AlternativeMembersFirstPresentWins) {
    EXPECT_EQ(decode<FishStateResponse>(R"({"ownedItems":["char.11"]})")->owned, std::vector<std::string>{"char.11"});
    // Being present is what decides, not having content: an empty "owned" still hides
    // "ownedItems".
    EXPECT_TRUE(decode<FishStateResponse>(R"({"owned":[],"ownedItems":["char.11"]})")->owned.empty());
    EXPECT_EQ(decode<FishStateResponse>(R"({"campaigns":[{"id":"c"}]})")->events.at(0).id, "c");
    EXPECT_FALSE(decode<FishStateResponse>(R"({"events":[{"title":"no id"}]})").has_value());

    EXPECT_EQ(decode<FishEventProgress>(R"({"id":"e","progressDays":3,"activeDays":5})")->activeDays, 3);
    EXPECT_EQ(decode<FishEventProgress>(R"({"id":"e","activeDays":5})")->activeDays, 5);
    EXPECT_EQ(decode<FishEventProgress>(R"({"id":"e"})")->targetDays, 7);
    EXPECT_EQ(decode<FishEventProgress>(R"({"id":"e","reward":"furn.mac.box"})")->rewardItem, "furn.mac.box");
    // A null counts as absent, so reading goes on to the next name. A wrong type does not: the
    // text "3" below fails the event even though activeDays holds a usable number.
    EXPECT_EQ(decode<FishEventProgress>(R"({"id":"e","rewardItem":null,"item":"char.11"})")->rewardItem, "char.11");
    EXPECT_FALSE(decode<FishEventProgress>(R"({"id":"e","progressDays":"3","activeDays":5})").has_value());

    const json written = decode<FishEventProgress>(R"({"id":"e","progressDays":3})").value();
    // The count is written under both names, so a reader that knows just one of them still finds
    // it.
    EXPECT_EQ(written.at("progressDays"), 3);
    EXPECT_EQ(written.at("activeDays"), 3);
}

TEST(FishWire, CatalogInEitherFormNeverFailsTheResponse) {
    const auto map = decode<FishStateResponse>(
        R"({"catalog":{"furn.mac.tree3":{"price":60},"char.11":{}},"packsEnabled":true})").value();
    ASSERT_EQ(map.catalog.size(), 2u);
    // In the map form the key is the item's id, and items come out sorted by id, so "char.11" is
    // first although it was sent second. Kind and platform are not in the JSON; they follow from
    // the id's prefix. A missing price becomes 0.
    EXPECT_EQ(map.catalog[0], (FishCatalogItem{"char.11", "character", 0, true, "all", std::nullopt}));
    EXPECT_EQ(map.catalog[1], (FishCatalogItem{"furn.mac.tree3", "furniture", 60, true, "mac", std::nullopt}));
    EXPECT_TRUE(map.packsEnabled);

    EXPECT_TRUE(decode<FishStateResponse>(R"({"catalog":[]})")->catalog.empty());
    const auto broken = decode<FishStateResponse>(R"({"catalog":"nope","rules":3})");
    ASSERT_TRUE(broken.has_value());
    EXPECT_TRUE(broken->catalog.empty());
    EXPECT_EQ(broken->rules, 3);
    // One unreadable entry discards the whole list, including the valid "a" before it.
    EXPECT_TRUE(decode<FishStateResponse>(R"({"catalog":[{"id":"a"},{"price":"x"}]})")->catalog.empty());

    const auto list = decode<FishStateResponse>(R"({"catalog":[{"item":"furn.mac.mat1","cost":45},{}]})");
    // An entry without an id is still counted here, whereas an event without one fails the
    // response.
    ASSERT_EQ(list->catalog.size(), 2u);
    EXPECT_EQ(list->catalog[0], (FishCatalogItem{"furn.mac.mat1", "furniture", 45, true, "mac", std::nullopt}));
}

TEST(FishWire, FactsAreStrictAndRoundTrip) {
    // An unknown kind is an error and has no fallback value, unlike a missing member elsewhere.
    EXPECT_FALSE(decode<FishFact>(R"({"id":"A","k":"walk","src":"idleBreak","dev":"mac","at":1,"tz":0})").has_value());
    FishFact fact{"8D1F0C7E-0000-4000-8000-000000000001", FishFactKind::drinkGoal, FishFactSource::daily,
                  FishFactDevice::mac, 1700000000000, 19800, std::nullopt};
    const json written = fact;
    // An empty optional is left out of the JSON altogether, not written as null.
    EXPECT_FALSE(written.contains("reps"));
    EXPECT_EQ(decodeJsonValue<FishFact>(written).value(), fact);
    const json report = FishReportRequest{1, {fact, fact}};
    EXPECT_EQ(report.at("v"), 1);
    EXPECT_EQ(report.at("facts").size(), 2u);
}

TEST(FishWire, FactTimeAndZoneRules) {
    // Seconds become milliseconds rounded to the nearest one, with halves going up: 0.0025 s is
    // 2.5 ms and gives 3, while a remainder of 0.4 ms is dropped.
    EXPECT_EQ(FishFact::atFromSeconds(0.0025), 3);
    EXPECT_EQ(FishFact::atFromSeconds(1699999999.9994), 1699999999999);
    // Offsets are rounded to quarter hours (900 s), with halves going away from zero: 450 gives
    // 900 and -450 gives -900. The result is kept between -43,200 and 50,400, that is -12 h to +14
    // h, so 55,000 ends at 50,400.
    const std::vector<std::pair<std::int64_t, std::int64_t>> zones{
        {19800, 19800}, {450, 900}, {-450, -900}, {55000, 50400}, {-50000, -43200}};
    for (const auto& [offset, normalized] : zones) EXPECT_EQ(FishFact::normalizedOffset(offset), normalized) << offset;
}

struct OutcomeCase {
    int status;
    std::string body;
    FishSpendOutcome expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// OutcomeCase; otherwise failures print the case as raw bytes.
void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.status << " " << c.body; }

class SpendOutcomeTest : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(SpendOutcomeTest, ErrorBodiesMapToOutcomes) {
    EXPECT_EQ(FishSpendOutcome::fromErrorResponse(GetParam().status, GetParam().body), GetParam().expected)
        << GetParam().status << " " << GetParam().body;
}

// A known error word beats the status: 402 with "not_found" is unavailable, and only an unknown
// word or an empty body lets 402 mean insufficient. For other statuses an unknown word is passed
// on as the failure text, and words are matched by exact case. A member of the wrong type spoils
// the whole body, so a price of "12" in quotes loses "price_changed" too and gives "unknown".
INSTANTIATE_TEST_SUITE_P(
    Table, SpendOutcomeTest,
    ::testing::Values(
        OutcomeCase{409, R"({"error":"price_changed","price":60})", FishSpendOutcome::priceChanged(60)},
        OutcomeCase{409, R"({"error":"price_changed"})", FishSpendOutcome::priceChanged(std::nullopt)},
        OutcomeCase{402, R"({"error":"not_found"})", FishSpendOutcome::unavailable()},
        OutcomeCase{500, R"({"error":"item_unavailable"})", FishSpendOutcome::unavailable()},
        OutcomeCase{409, R"({"error":"already_owned"})", FishSpendOutcome::alreadyOwned()},
        OutcomeCase{423, R"({"error":"fish_paused"})", FishSpendOutcome::paused()},
        OutcomeCase{402, "", FishSpendOutcome::insufficient()},
        OutcomeCase{500, "", FishSpendOutcome::failed("unknown")},
        OutcomeCase{0, "", FishSpendOutcome::failed("unknown")},
        OutcomeCase{429, R"({"error":"slow_down"})", FishSpendOutcome::failed("slow_down")},
        OutcomeCase{402, R"({"error":"slow_down"})", FishSpendOutcome::insufficient()},
        OutcomeCase{400, R"({"error":7})", FishSpendOutcome::failed("unknown")},
        OutcomeCase{400, R"({"error":"Paused"})", FishSpendOutcome::failed("Paused")},
        OutcomeCase{409, R"({"error":"price_changed","price":"12"})", FishSpendOutcome::failed("unknown")}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

}  // namespace
}  // namespace nappaw
