/*
 * Checks how avatar orders and their configuration are read from JSON, written back and turned
 * into permitted actions. Two helpers supply complete JSON records that tests alter one key at a
 * time, and two more build an order and a config directly for the rule tables. State and reason
 * texts are lenient, keeping an unrecognised value as unknown with its text, while actor and
 * action texts are strict. The rules combine an order's state, photo list and counters with the
 * config's limits, and an unknown state permits nothing.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <unordered_set>

#include "characters/packs/AvatarConfig.hpp"
#include "characters/packs/AvatarOrder.hpp"
#include "characters/packs/AvatarOrderRules.hpp"

using namespace nappaw;
using nlohmann::json;
using S = AvatarOrderState::Case;
using Action = AvatarUserAction;

namespace {

// Returns a fresh value per call, so a test can change its copy freely. The second photo has no
// uploadedAt, which exercises an absent optional, and futureKey stands for a key that the order
// type does not name.
json orderJson() {
    return json::parse(R"({
        "id": "o1", "state": "preview_ready", "catName": "橘子", "note": "耳朵要尖",
        "rejectReason": "no_cat", "rejectCount": 1, "resubmitCount": 1, "reviseCount": 0,
        "packId": "pk", "packVersion": 2, "createdAt": 1.5, "submittedAt": 2, "previewAt": 3,
        "photos": [{"bytes": 10, "sha256": "AB", "uploadedAt": 4}, {"bytes": 11, "sha256": "cd"}],
        "preview": {"bytes": 12, "sha256": "ef", "at": 5}, "futureKey": [1, 2]
    })");
}

// Leaves out reason, maxResubmits and maxRevisions on purpose: tests rely on their absence to see
// the default limits.
json configJson() {
    return json::parse(R"({
        "accepting": true, "consentVersion": "c3", "processors": ["a"], "maxPhotos": 5,
        "maxPhotoBytes": 1000, "weeklySlots": 10, "slotsLeft": 2, "previewDays": 7,
        "photoKeepDays": 30, "etaDays": {"preview": 3, "full": 10}
    })");
}

// A photoCount of nullopt leaves photos absent, while 0 gives a present but empty list;
// allowedActions treats the two differently. The count must not be negative, since the cast to
// size_t would turn -1 into an enormous length.
AvatarOrder orderIn(S state, std::optional<int> photoCount, std::int64_t resubmits = 0, std::int64_t revises = 0) {
    AvatarOrder o;
    o.id = "o";
    o.state = state;
    o.catName = "猫";
    o.resubmitCount = resubmits;
    o.reviseCount = revises;
    if (photoCount) o.photos = std::vector<AvatarOrder::Photo>(static_cast<std::size_t>(*photoCount), {1, "x", {}});
    return o;
}

// Starts from the decoded sample and replaces just the three limits. The decode result is
// dereferenced unchecked, so configJson must stay valid. A limit passed as nullopt stays absent,
// and the default then applies.
AvatarConfig configWith(std::int64_t maxPhotos, std::optional<std::int64_t> maxResubmits = {},
                        std::optional<std::int64_t> maxRevisions = {}) {
    auto c = *AvatarConfig::decode(configJson());
    c.maxPhotos = maxPhotos;
    c.maxResubmits = maxResubmits;
    c.maxRevisions = maxRevisions;
    return c;
}

}  // namespace

// Matching is exact: "photoRejected" and "Draft" are near misses of known texts and come out as
// unknown. Each kind still gives back the text it was made from, so a round trip loses nothing.
TEST(AvatarOrderState, LenientTextsAreExactAndRoundTrip) {
    const struct {
        const char* text;
        S kind;
    } cases[] = {
        {"draft", S::draft},
        {"queued", S::queued},
        {"photo_rejected", S::photoRejected},
        {"preview_ready", S::previewReady},
        {"revising", S::revising},
        {"producing", S::producing},
        {"delivered", S::delivered},
        {"cancelled", S::cancelled},
        {"expired", S::expired},
        {"refunded", S::refunded},
        {"photoRejected", S::unknown},
        {"Draft", S::unknown},
        {"", S::unknown},
    };
    for (const auto& c : cases) {
        const auto state = AvatarOrderState::fromText(c.text);
        EXPECT_EQ(state.kind(), c.kind) << c.text;
        EXPECT_EQ(state.text(), c.text);
        EXPECT_EQ(*AvatarOrderState::decode(json(c.text)), state);
    }
    // Leniency covers unfamiliar strings only; a JSON value of another type is an error.
    EXPECT_FALSE(AvatarOrderState::decode(json(3)).has_value());
    EXPECT_EQ(AvatarRejectionReason::fromText("not_suitable"), AvatarRejectionReason::Case::notSuitable);
    EXPECT_EQ(AvatarReviseReason::fromText("other"), AvatarReviseReason::Case::other);
    EXPECT_EQ(AvatarReviseReason::fromText("Other").text(), "Other");

    // Equality and hashing: unknown carrying a known text differs from the known case.
    EXPECT_NE(AvatarOrderState::unknown("draft"), AvatarOrderState(S::draft));
    EXPECT_NE(AvatarOrderState::unknown("a"), AvatarOrderState::unknown("b"));
    EXPECT_EQ(AvatarOrderState::unknown("a"), AvatarOrderState::unknown("a"));
    // Two equal unknown values collapse into one element, so three inserts leave two. This needs
    // the hash to agree with equality.
    std::unordered_set<AvatarOrderState> set{AvatarOrderState(S::draft), AvatarOrderState::unknown("x"),
                                             AvatarOrderState::unknown("x")};
    EXPECT_EQ(set.size(), 2u);
}

TEST(AvatarOrder, DecodesAndReencodesWhatItNames) {
    const auto order = AvatarOrder::decode(orderJson());
    ASSERT_TRUE(order.has_value()) << order.error();
    EXPECT_EQ(order->state, S::previewReady);
    EXPECT_EQ(order->rejectReason, AvatarRejectionReason(AvatarRejectionReason::Case::noCat));
    ASSERT_TRUE(order->photos.has_value());
    EXPECT_EQ(order->photos->at(1).uploadedAt, std::nullopt);
    EXPECT_EQ(order->preview->at, 5.0);

    json expected = orderJson();
    expected.erase("futureKey");
    // Only the unnamed key is lost. Parsing the dump again compares values, not text: key order
    // does not matter, and nlohmann treats 2 and 2.0 as equal, so times held as floating point
    // still match the integers in the sample.
    EXPECT_EQ(json::parse(order->toJson().dump()), expected);
    EXPECT_EQ(AvatarOrder::decode(json::parse(order->toJson().dump())), order);
}

TEST(AvatarOrder, OptionalsNullsAndUnknownStates) {
    json j = orderJson();
    // For an optional key, null reads the same as a missing key, and neither is written back.
    j["rejectReason"] = nullptr;
    j["state"] = "photoRejected";
    j.erase("photos");
    j.erase("note");
    const auto order = AvatarOrder::decode(j);
    ASSERT_TRUE(order.has_value()) << order.error();
    EXPECT_EQ(order->rejectReason, std::nullopt);
    EXPECT_TRUE(order->state.isUnknown());
    EXPECT_EQ(order->photos, std::nullopt);
    const json out = json::parse(order->toJson().dump());
    EXPECT_FALSE(out.contains("rejectReason"));
    EXPECT_FALSE(out.contains("note"));
    EXPECT_FALSE(out.contains("photos"));
    // The unknown state is written with the very text it was read from, so saving an order does
    // not damage a state this code cannot interpret.
    EXPECT_EQ(out["state"], "photoRejected");

    // An empty list is not the same as no list, and equality has to keep them apart.
    j["photos"] = json::array();
    const auto withEmpty = AvatarOrder::decode(j);
    ASSERT_TRUE(withEmpty.has_value());
    EXPECT_EQ(withEmpty->photos, std::vector<AvatarOrder::Photo>{});
    EXPECT_NE(*withEmpty, *order);

    // Both orders have an unknown state here and differ in its text alone, which is enough to make
    // them unequal.
    j["state"] = "photoRejectedX";
    EXPECT_NE(*AvatarOrder::decode(j), *withEmpty);
}

// Decoding is all or nothing. Seven required keys, each once missing and once null, give 14 bad
// records, and four mistyped or incomplete ones follow. A required key set to null is refused,
// unlike the optional ones.
TEST(AvatarOrder, MalformedRecordsFailWholeAndSoDoesTheirList) {
    std::vector<json> bad;
    for (const char* key : {"id", "state", "catName", "rejectCount", "resubmitCount", "reviseCount", "createdAt"}) {
        json missing = orderJson();
        missing.erase(key);
        bad.push_back(missing);
        json null = orderJson();
        null[key] = nullptr;
        bad.push_back(null);
    }
    json numberState = orderJson();
    numberState["state"] = 3;
    bad.push_back(numberState);
    json textCount = orderJson();
    textCount["rejectCount"] = "1";
    bad.push_back(textCount);
    json photoWithoutDigest = orderJson();
    photoWithoutDigest["photos"][0].erase("sha256");
    bad.push_back(photoWithoutDigest);
    json previewNotObject = orderJson();
    previewNotObject["preview"] = "x";
    bad.push_back(previewNotObject);
    for (const auto& j : bad) {
        EXPECT_FALSE(AvatarOrder::decode(j).has_value()) << j.dump();
        // One bad order next to a good one fails the whole list; it is not skipped. The inner
        // braces hold two objects and so become a JSON array, while the outer pair starting with a
        // string becomes an object member.
        EXPECT_FALSE(AvatarOrder::List::decode(json{{"orders", {orderJson(), j}}}).has_value());
    }
    const auto list = AvatarOrder::List::parse(json{{"orders", {orderJson(), orderJson()}}}.dump());
    ASSERT_TRUE(list.has_value()) << list.error();
    EXPECT_EQ(list->orders.size(), 2u);
    // Text that breaks off must come back as an error value, not as an exception from the JSON
    // parser.
    EXPECT_FALSE(AvatarOrder::List::parse(std::string_view("{\"orders\": [")).has_value());
}

TEST(AvatarConfig, DecodesLimitsAndReasons) {
    auto config = AvatarConfig::decode(configJson());
    ASSERT_TRUE(config.has_value()) << config.error();
    EXPECT_EQ(config->reason, std::nullopt);
    EXPECT_FALSE(json::parse(config->toJson().dump()).contains("reason"));
    // With no limits in the JSON, the effective values fall back to 2 resubmits and 1 revision.
    EXPECT_EQ(config->effectiveMaxResubmits(), 2);
    EXPECT_EQ(config->effectiveMaxRevisions(), 1);
    EXPECT_EQ(config->etaDays, (AvatarConfig::ETA{3, 10}));
    EXPECT_EQ(json::parse(config->toJson().dump()), configJson());

    json j = configJson();
    j["reason"] = "full";
    // Zero is a real limit, not a missing one: the effective value has to be 0 and must not fall
    // back to 2.
    j["maxResubmits"] = 0;
    j["maxRevisions"] = 3;
    config = AvatarConfig::decode(j);
    ASSERT_TRUE(config.has_value());
    EXPECT_EQ(config->reason, AvatarConfig::Reason(AvatarConfig::Reason::Case::full));
    EXPECT_EQ(config->effectiveMaxResubmits(), 0);
    EXPECT_EQ(config->effectiveMaxRevisions(), 3);

    j["reason"] = "Full";
    config = AvatarConfig::decode(j);
    ASSERT_TRUE(config.has_value());
    EXPECT_TRUE(config->reason->isUnknown());
    EXPECT_EQ(json::parse(config->toJson().dump())["reason"], "Full");

    // The key is required but its list may be empty; the broken cases below show that removing it
    // fails.
    j["processors"] = json::array();
    EXPECT_TRUE(AvatarConfig::decode(j).has_value());

    // Each function spoils one thing in a fresh copy, so a failure points to a single cause. The
    // first replaces etaDays with an object that has no full value.
    for (auto mutate : std::vector<std::function<void(json&)>>{
             [](json& c) {
                 c["etaDays"] = {{"preview", 3}};
             },
             [](json& c) { c.erase("processors"); },
             [](json& c) { c["reason"] = 1; },
             [](json& c) { c["accepting"] = 1; },
             [](json& c) { c["maxPhotos"] = nullptr; },
         }) {
        json broken = configJson();
        mutate(broken);
        EXPECT_FALSE(AvatarConfig::decode(broken).has_value()) << broken.dump();
    }
}

TEST(AvatarOrderRules, TransitionTable) {
    // The fixed count makes any added or removed edge show up here, and keeps the loop below from
    // passing on an empty table.
    ASSERT_EQ(AvatarOrderRules::edges().size(), 25u);
    for (const auto& edge : AvatarOrderRules::edges())
        EXPECT_TRUE(AvatarOrderRules::canTransition(edge.from, edge.to, edge.by));

    // Permission depends on the actor as well as the two states. A maker may cancel a queued order
    // but not one in previewReady, and a user may submit a draft where a maker may not.
    const struct {
        S from;
        S to;
        AvatarActor by;
        bool allowed;
    } cases[] = {
        {S::draft, S::queued, AvatarActor::user, true},
        {S::draft, S::queued, AvatarActor::maker, false},
        {S::queued, S::previewReady, AvatarActor::maker, true},
        {S::queued, S::previewReady, AvatarActor::system, true},
        {S::queued, S::previewReady, AvatarActor::user, false},
        {S::delivered, S::cancelled, AvatarActor::user, false},
        {S::cancelled, S::queued, AvatarActor::user, false},
        {S::queued, S::cancelled, AvatarActor::maker, true},
        {S::previewReady, S::cancelled, AvatarActor::maker, false},
        {S::delivered, S::refunded, AvatarActor::system, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AvatarOrderRules::canTransition(c.from, c.to, c.by), c.allowed)
            << AvatarOrderState(c.from).text() << " -> " << AvatarOrderState(c.to).text() << " by " << rawValue(c.by);

    // An unknown state matches no edge, even when it carries the text of a known one, on either
    // side of the move.
    EXPECT_FALSE(AvatarOrderRules::canTransition(AvatarOrderState::unknown("draft"), S::queued, AvatarActor::user));
    EXPECT_FALSE(AvatarOrderRules::canTransition(S::draft, AvatarOrderState::unknown("queued"), AvatarActor::user));
}

// Limits are compared with what is already used. With the default of 2 resubmits, 1 used still
// offers replacePhotos and submit, while 2 used leaves cancel alone. A draft with 2 of 5 photos
// may upload and submit; at 5 of 5 uploading goes away, and at 0 submitting does. An absent photo
// list offers neither.
TEST(AvatarOrderRules, AllowedActions) {
    const struct {
        const char* name;
        AvatarOrder order;
        AvatarConfig config;
        std::vector<Action> actions;
    } cases[] = {
        {"draft without photo list", orderIn(S::draft, std::nullopt), configWith(5), {Action::cancel}},
        {"draft with empty list", orderIn(S::draft, 0), configWith(5), {Action::uploadPhoto, Action::cancel}},
        {"draft with 2 of 5",
         orderIn(S::draft, 2),
         configWith(5),
         {Action::uploadPhoto, Action::submit, Action::cancel}},
        {"draft full", orderIn(S::draft, 5), configWith(5), {Action::submit, Action::cancel}},
        {"rejected at default limit", orderIn(S::photoRejected, 3, 2), configWith(6), {Action::cancel}},
        {"rejected below limit",
         orderIn(S::photoRejected, 3, 1),
         configWith(6),
         {Action::replacePhotos, Action::submit, Action::cancel}},
        {"rejected with zero resubmits allowed", orderIn(S::photoRejected, 3, 0), configWith(6, 0), {Action::cancel}},
        {"rejected without photo list", orderIn(S::photoRejected, std::nullopt, 0), configWith(6), {Action::cancel}},
        {"queued", orderIn(S::queued, 2), configWith(5), {Action::cancel}},
        {"revising", orderIn(S::revising, 2), configWith(5), {Action::cancel}},
        {"producing", orderIn(S::producing, 2), configWith(5), {Action::cancel}},
        {"preview, no revisions yet",
         orderIn(S::previewReady, 2, 0, 0),
         configWith(5),
         {Action::confirm, Action::revise, Action::cancel}},
        {"preview, default limit used",
         orderIn(S::previewReady, 2, 0, 1),
         configWith(5),
         {Action::confirm, Action::cancel}},
        {"preview, 2 of 3 revisions",
         orderIn(S::previewReady, 2, 0, 2),
         configWith(5, {}, 3),
         {Action::confirm, Action::revise, Action::cancel}},
        {"delivered", orderIn(S::delivered, 2), configWith(5), {Action::install, Action::deletePack}},
        {"refunded", orderIn(S::refunded, 2), configWith(5), {Action::deletePack}},
        {"cancelled", orderIn(S::cancelled, 2), configWith(5), {}},
        {"expired", orderIn(S::expired, 2), configWith(5), {}},
    };
    // Whole vectors are compared, so the order of the actions is part of the contract, not just
    // their presence.
    for (const auto& c : cases) EXPECT_EQ(AvatarOrderRules::allowedActions(c.order, c.config), c.actions) << c.name;

    // With the draft state this order would offer uploadPhoto, submit and cancel; changing only
    // the state to unknown removes them all.
    auto unknown = orderIn(S::draft, 2);
    unknown.state = AvatarOrderState::unknown("paused");
    EXPECT_TRUE(AvatarOrderRules::allowedActions(unknown, configWith(5)).empty());
}

// Every known state is exactly one of active and closed, but an unknown one is neither, so
// !isActive() must not be read as closed. Photos are accepted in just the two states where the
// rules offer uploadPhoto or replacePhotos.
TEST(AvatarOrderState, GroupsIntoActiveAndClosed) {
    const struct {
        AvatarOrderState state;
        bool active, closed, acceptsPhotos;
    } cases[] = {
        {S::draft, true, false, true},
        {S::queued, true, false, false},
        {S::photoRejected, true, false, true},
        {S::previewReady, true, false, false},
        {S::revising, true, false, false},
        {S::producing, true, false, false},
        {S::delivered, false, true, false},
        {S::cancelled, false, true, false},
        {S::expired, false, true, false},
        {S::refunded, false, true, false},
        {AvatarOrderState::unknown("x"), false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.state.isActive(), c.active) << c.state.text();
        EXPECT_EQ(c.state.isClosed(), c.closed) << c.state.text();
        EXPECT_EQ(c.state.acceptsPhotos(), c.acceptsPhotos) << c.state.text();
    }
}

// Unlike order states, these types have no unknown case: a wrong letter case or a non-string value
// fails to decode.
TEST(AvatarOrderRules, ActorsAndActionsAreStrictTexts) {
    EXPECT_EQ(decodeAvatarActor(json("maker")), AvatarActor::maker);
    EXPECT_FALSE(decodeAvatarActor(json("Maker")).has_value());
    EXPECT_FALSE(decodeAvatarActor(json(1)).has_value());
    EXPECT_EQ(avatarActorFromRawValue("system"), AvatarActor::system);
    EXPECT_EQ(avatarActorFromRawValue("System"), std::nullopt);
    ASSERT_EQ(allAvatarActors().size(), 3u);
    EXPECT_EQ(allAvatarActors()[0], AvatarActor::user);

    ASSERT_EQ(allAvatarUserActions().size(), 8u);
    for (const Action action : allAvatarUserActions()) {
        // The conversion to json and decodeAvatarUserAction have to use the same spelling. Walking
        // the full list makes a new action take part in this check as soon as it is listed.
        json j = action;
        EXPECT_EQ(decodeAvatarUserAction(j), action) << j.dump();
    }
    EXPECT_EQ(rawValue(Action::replacePhotos), "replacePhotos");
    EXPECT_FALSE(decodeAvatarUserAction(json("deletepack")).has_value());
}
