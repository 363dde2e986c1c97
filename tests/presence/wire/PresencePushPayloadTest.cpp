/*
 * Runs parsePushPayload over a table of JSON texts, one test per row, and compares the whole
 * optional result, so accepted and refused payloads go through the same check.
 */
#include "presence/transport/PresencePushPayload.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace nappaw {
namespace {

using nlohmann::json;

struct PushCase {
    const char* name;
    const char* userInfo;
    // No value means the payload must be refused.
    std::optional<PresencePushPayload> expected;
};

class PushPayloadCases : public ::testing::TestWithParam<PushCase> {};

TEST_P(PushPayloadCases, ParsesAsExpected) {
    const auto& c = GetParam();
    // json::parse throws on malformed text, so each row has to be valid JSON; a refusal comes from
    // its shape, not its syntax.
    EXPECT_EQ(parsePushPayload(json::parse(c.userInfo)), c.expected) << c.name;
}

// The last field of an accepted row is true when aps is an object holding an alert key, even a
// null one; an aps of another shape gives false, not a refusal. A fractional version is cut toward
// zero, so 7.9 gives 7 and -2.5 gives -2, while 1e300 fits no 64-bit integer and is refused.
const PushCase kPushCases[] = {
    {"plain", R"({"pelko":{"id":"p1","version":7}})", PresencePushPayload{"p1", 7, false}},
    {"alert of any value", R"({"pelko":{"id":"p1","version":7},"aps":{"alert":null}})",
     PresencePushPayload{"p1", 7, true}},
    {"aps without alert", R"({"pelko":{"id":"p1","version":7},"aps":{"sound":"x"}})",
     PresencePushPayload{"p1", 7, false}},
    {"aps not an object", R"({"pelko":{"id":"p1","version":7},"aps":"alert"})",
     PresencePushPayload{"p1", 7, false}},
    {"fractional version", R"({"pelko":{"id":"p1","version":7.9}})", PresencePushPayload{"p1", 7, false}},
    {"negative fraction", R"({"pelko":{"id":"p1","version":-2.5}})", PresencePushPayload{"p1", -2, false}},
    {"extra keys", R"({"pelko":{"id":"p1","version":1,"x":[]},"y":1})", PresencePushPayload{"p1", 1, false}},
    {"no pelko", R"({"aps":{"alert":"hi"}})", std::nullopt},
    {"pelko not an object", R"({"pelko":["id","p1"]})", std::nullopt},
    {"empty id", R"({"pelko":{"id":"","version":1}})", std::nullopt},
    {"missing id", R"({"pelko":{"version":1}})", std::nullopt},
    {"numeric id", R"({"pelko":{"id":5,"version":1}})", std::nullopt},
    {"string version", R"({"pelko":{"id":"p1","version":"1"}})", std::nullopt},
    {"missing version", R"({"pelko":{"id":"p1"}})", std::nullopt},
    {"version beyond 64 bits", R"({"pelko":{"id":"p1","version":1e300}})", std::nullopt},
    {"user info not an object", R"([1,2])", std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Table, PushPayloadCases, ::testing::ValuesIn(kPushCases));

}  // namespace
}  // namespace nappaw
