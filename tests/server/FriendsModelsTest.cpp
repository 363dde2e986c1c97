/*
 * Checks how the friends models are read from and written to JSON, along with the rules beside
 * them: inbox kinds, seen message ids, the cutoff count and the leftover note. Text goes through
 * decode, which gives back either a value or a JsonDecodeError, so a test can look at the value,
 * at its absence or at the error's description. Written JSON is compared after parsing, or as
 * dumped text where the exact output matters. The tests share only the unfinished JSON text
 * kFriend and can run in any order.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/Defaults.hpp"
#include "fish/wire/StrictJson.hpp"
#include "server/FriendsModels.hpp"
#include "server/FriendsOutbox.hpp"
#include "server/FriendsSeenMessages.hpp"

namespace nappaw {
namespace {

using nlohmann::json;

template <class T>
std::expected<T, JsonDecodeError> decode(std::string_view text) {
    return decodeJson<T>(text);
}

// The object is left open: a test adds "}" or a comma, more members and "}". Used alone it is not
// valid JSON.
constexpr const char* kFriend = R"({"id":"f1","nickname":"N","skin":"builtin.11","boxKey":"k")";

TEST(InviteReward, LenientWordsAndTrueDecodeEverythingElseFailsWithItsDescription) {
    // In the raw literal \n is a JSON escape, so the decoder sees a real line break after the
    // word. Blanks around the word and its letter case do not matter.
    EXPECT_EQ(decode<FriendInviteRewardState>(R"(" ReWarded\n")").value(), FriendInviteRewardState::rewarded);
    EXPECT_EQ(decode<FriendInviteRewardState>(R"("CAPPED")").value(), FriendInviteRewardState::capped);
    EXPECT_EQ(decode<FriendInviteRewardState>("true").value(), FriendInviteRewardState::rewarded);
    // The description quotes the value untrimmed: of the two spaces before maybe, one follows the
    // colon and one belongs to the value.
    EXPECT_EQ(decode<FriendInviteRewardState>(R"(" maybe ")").error().description,
              "Unsupported inviteRewarded value:  maybe ");
    // A value that is not a string is refused without being quoted; true is the boolean that
    // passes.
    EXPECT_EQ(decode<FriendInviteRewardState>("false").error().description, "Unsupported inviteRewarded value");
    EXPECT_EQ(decode<FriendInviteRewardState>("3").error().description, "Unsupported inviteRewarded value");
}

TEST(FriendProfile, UnknownInviteValuesReadAsAbsentAndMutedDefaultsToFalse) {
    // false and 3 are errors when the state is decoded by itself, but inside a profile they leave
    // the member empty, so one odd value does not cost the whole friend.
    for (const char* value : {"false", "3", R"("maybe")", "null"}) {
        const auto profile = decode<FriendProfile>(std::string(kFriend) + R"(,"inviteRewarded":)" + value + "}");
        ASSERT_TRUE(profile.has_value()) << value;
        EXPECT_FALSE(profile->inviteRewarded.has_value());
        EXPECT_FALSE(profile->muted);
    }
    const auto profile = *decode<FriendProfile>(std::string(kFriend) + "}");
    // muted is written although the input had none, while absent optional members are left out.
    EXPECT_EQ(json(profile), json::parse(std::string(kFriend) + R"(,"muted":false})"));
}

TEST(FriendProfile, RequiredMembersAndTypesAreEnforced) {
    EXPECT_FALSE(decode<FriendProfile>(R"({"id":"f1","nickname":"N","skin":"s"})").has_value());
    EXPECT_FALSE(decode<FriendProfile>(std::string(kFriend) + R"(,"muted":"yes"})").has_value());
    EXPECT_FALSE(decode<FriendProfile>(std::string(kFriend) + R"(,"statusAt":1.5})").has_value());
    // This is about 1e20, above the largest 64-bit integer (about 1.8e19), so it must be refused
    // rather than wrapped or rounded.
    EXPECT_FALSE(decode<FriendProfile>(std::string(kFriend) + R"(,"meetCount":99999999999999999999})").has_value());
    const auto full = decode<FriendProfile>(
        std::string(kFriend) +
        R"(,"status":{"day":"2025-01-02","stand":{"done":1,"total":8,"busy":false}},"statusAt":5,"muted":true,"inviteRewarded":"capped"})");
    ASSERT_TRUE(full.has_value());
    EXPECT_EQ(full->status->stand->total, 8);
    EXPECT_EQ(decode<FriendProfile>(json(*full).dump()).value(), *full);
}

TEST(FriendProfile, DisplayPetNameTrimsOrFallsBack) {
    FriendProfile profile;
    EXPECT_EQ(profile.displayPetName(), "77");
    for (const char* blank : {"", "  \n "}) {
        profile.petName = blank;
        EXPECT_EQ(profile.displayPetName(), "77");
    }
    profile.petName = "  小橘 \n";
    EXPECT_EQ(profile.displayPetName(), "小橘");
}

TEST(FriendStatus, OnlyDayIsWrittenWhenAlone) {
    FriendStatus status;
    status.day = "2025-01-02";
    // Comparing the dumped text also catches an unset member written as null.
    EXPECT_EQ(json(status).dump(), R"({"day":"2025-01-02"})");
}

TEST(Inbox, UnknownKindsDecodeButDoNotMap) {
    const auto page = decode<InboxPage>(
        R"({"messages":[{"seq":3,"from":"f1","kind":"poke.dance","id":"m","sealed":"s","at":10}],"next":4})");
    ASSERT_TRUE(page.has_value());
    // The page keeps the kind as text and mapping is a separate step, so a message of an unknown
    // kind leaves the page readable.
    EXPECT_FALSE(inboxKind(page->messages[0].kind).has_value());
    EXPECT_FALSE(inboxKind("POKE.STAND").has_value());
    EXPECT_EQ(inboxKind("challenge.invite"), InboxKind::challengeInvite);
    EXPECT_FALSE(decode<InboxPage>(R"({"messages":[]})").has_value());
}

TEST(InboxPayload, VersionIsRequiredAndMovesMustBeKnown) {
    const auto minimal = decode<InboxPayload>(R"({"v":1})");
    ASSERT_TRUE(minimal.has_value());
    EXPECT_EQ(*minimal, InboxPayload{});
    EXPECT_FALSE(decode<InboxPayload>(R"({"note":"x"})").has_value());
    EXPECT_FALSE(decode<InboxPayload>(R"({"v":1,"move":"dance"})").has_value());
    // The known word is sendOff; case counts here, and one unknown move fails the whole payload.
    EXPECT_FALSE(decode<InboxPayload>(R"({"v":1,"catMove":"sendoff"})").has_value());
    const auto full = decode<InboxPayload>(R"({"v":1,"action":"snack","catMove":"sendOff","token":"t"})");
    ASSERT_TRUE(full.has_value());
    EXPECT_EQ(json(*full), json::parse(R"({"v":1,"action":"snack","catMove":"sendOff","token":"t"})"));
}

TEST(MyProfileDecoding, NeedsEveryRequiredMember) {
    // Also left open, and without hasWatchToken, so closing it directly must fail.
    const std::string base = R"({"id":"a","nickname":"n","skin":"s","boxKey":"k","quietUntil":0,"hasPhoneToken":true)";
    EXPECT_FALSE(decode<MyProfile>(base + "}").has_value());
    const auto profile = decode<MyProfile>(base + R"(,"hasWatchToken":false,"petName":"p"})");
    ASSERT_TRUE(profile.has_value());
    EXPECT_EQ(profile->petName, "p");
}

TEST(OutboxItem, RoundTripsAndRejectsUnknownKindsOrMissingDate) {
    FriendsOutbox::Item item{"m1", InboxKind::challengeInvite, InboxPayload{}, "f1", 1765000000000};
    item.payload.note = "hi";
    const json encoded = item;
    // The kind is stored as the inbox's word, not as the enum's number.
    EXPECT_EQ(encoded.at("kind"), "challenge.invite");
    EXPECT_EQ(decodeJsonValue<FriendsOutbox::Item>(encoded).value(), item);

    json unknownKind = encoded;
    // An inbox page keeps an unknown kind as text, but an item holds an InboxKind, so a word that
    // does not map fails the decode.
    unknownKind["kind"] = "poke.dance";
    EXPECT_FALSE(decodeJsonValue<FriendsOutbox::Item>(unknownKind).has_value());
    json noDate = encoded;
    noDate.erase("createdAt");
    EXPECT_FALSE(decodeJsonValue<FriendsOutbox::Item>(noDate).has_value());

    FriendsOutbox::Item other = item;
    other.payload.note = "bye";
    EXPECT_NE(item, other);
    FriendsOutbox outbox("/tmp/outbox.json", {item});
    EXPECT_EQ(outbox.items().size(), 1u);
}

TEST(SeenMessages, InsertIsOnceAndBoundedByCapacity) {
    FriendsSeenMessages seen;
    seen.capacity = 3;
    EXPECT_TRUE(seen.insert("a"));
    EXPECT_FALSE(seen.insert("a"));
    // b and c fill the three places beside a, then d pushes out a, the oldest.
    for (const char* id : {"b", "c", "d"}) EXPECT_TRUE(seen.insert(id));
    EXPECT_EQ(seen.order, (std::vector<std::string>{"b", "c", "d"}));
    EXPECT_FALSE(seen.contains("a"));
    EXPECT_EQ(seen.set.size(), 3u);
}

TEST(SeenMessages, LoadKeepsTheNewestIdsAndFallsBackToEmpty) {
    MemoryDefaults defaults;
    json many = json::array();
    for (int i = 0; i < 600; ++i) many.push_back("m" + std::to_string(i));
    // 600 ids meet 500 places: m0 to m99 are dropped and m100 comes to the front. No capacity is
    // stored here, so the default of 500 applies.
    defaults.set("k", json{{"order", many}});
    auto loaded = FriendsSeenMessages::load("k", defaults);
    EXPECT_EQ(loaded.capacity, 500);
    EXPECT_EQ(loaded.order.size(), 500u);
    EXPECT_EQ(loaded.order.front(), "m100");
    EXPECT_TRUE(loaded.contains("m599"));

    defaults.set("k", json{{"order", {"a", "b", "c", "d"}}, {"capacity", 3}});
    EXPECT_EQ(FriendsSeenMessages::load("k", defaults).order, (std::vector<std::string>{"b", "c", "d"}));

    // An id stored twice keeps its newest place, so dropping the oldest never leaves the
    // list holding an id the set forgot.
    defaults.set("k", json{{"order", {"a", "b", "a"}}, {"capacity", 3}});
    loaded = FriendsSeenMessages::load("k", defaults);
    EXPECT_EQ(loaded.order, (std::vector<std::string>{"b", "a"}));
    EXPECT_TRUE(loaded.insert("c"));
    // The list is b, a, c and full by now, so d pushes out b.
    EXPECT_TRUE(loaded.insert("d"));
    EXPECT_EQ(loaded.order, (std::vector<std::string>{"a", "c", "d"}));
    for (const auto& id : loaded.order) EXPECT_TRUE(loaded.contains(id)) << id;
    EXPECT_EQ(loaded.set.size(), loaded.order.size());

    defaults.set("k", "not json");
    loaded = FriendsSeenMessages::load("k", defaults);
    EXPECT_EQ(loaded, FriendsSeenMessages{});
    loaded.save("k", defaults);
    // Only the order and the capacity are stored; the set is rebuilt from the order on load.
    EXPECT_EQ(*defaults.value("k"), json::parse(R"({"order":[],"capacity":500})"));
}

TEST(InboxCutoff, CountsOldMessagesUpToTheFirstNewOne) {
    const double now = 1'765'000'000.0;
    auto at = [now](double secondsAgo) {
        InboxMessage m;
        // Message times are in milliseconds, while now and the cutoff are in seconds.
        m.at = static_cast<std::int64_t>((now - secondsAgo) * 1000);
        return m;
    };
    // 400 s is past the cutoff of 300 and counts; 200 s is not and ends the count, so the 500
    // behind it is not reached.
    EXPECT_EQ(indexAfterCutoff({at(400), at(200), at(500)}, now, 300), 1);
    // A message exactly 300 s old already counts as old.
    EXPECT_EQ(indexAfterCutoff({at(300), at(301)}, now, 300), 2);
    EXPECT_EQ(indexAfterCutoff({}, now, 300), 0);
}

TEST(LeftoverNote, TrimsCutsAndMarks) {
    EXPECT_EQ(leftoverNote("  \n", "x").friendName, "好友");
    EXPECT_EQ(leftoverNote(std::string(30, 'a'), "x").friendName, std::string(24, 'a'));
    const auto note = leftoverNote(" 小明 ", std::string(50, 'b'));
    EXPECT_EQ(note.friendName, "小明");
    // The mark takes 19 characters, so 45 of the 50 letters fit into the 64 checked below. The
    // text is cut, not the mark.
    EXPECT_EQ(note.note, "friend.leftover.v1|" + std::string(45, 'b'));
    EXPECT_EQ(note.note.size(), 64u);
}

}  // namespace
}  // namespace nappaw
