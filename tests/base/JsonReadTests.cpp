/*
 * Checks two depth guards that share the limit kMaxJsonDepth: one refuses text while parsing it,
 * the other measures a json value already built in memory. Both are tried exactly at the limit,
 * one level past it and at a hundred thousand levels, where a recursive walk could exhaust the
 * stack.
 */
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "base/JsonRead.hpp"
#include "support/NestedJson.hpp"

using namespace nappaw;
using nlohmann::json;

namespace {

using nappaw::testing::nestedArrays;

// The depth equals levels exactly, because the scalar 1 in the middle adds none: two levels give
// [[1]].
std::string nestedText(int levels) { return std::string(levels, '[') + "1" + std::string(levels, ']'); }

std::string nestedObjectText(int levels) {
    std::string text;
    for (int i = 0; i < levels; ++i) text += "{\"a\":";
    return text + "1" + std::string(levels, '}');
}

}  // namespace

TEST(JsonRead, BoundedParseRefusesTextNestedPastTheLimit) {
    const struct {
        const char* name;
        std::string text;
        std::optional<JsonParseError> error;
    } cases[] = {
        {"flat object", R"({"a": [1, {"b": "[[[["}]})", std::nullopt},
        {"at the limit", nestedText(kMaxJsonDepth), std::nullopt},
        {"one past the limit", nestedText(kMaxJsonDepth + 1), JsonParseError::tooDeep},
        {"a hundred thousand levels", nestedText(100000), JsonParseError::tooDeep},
        {"deep objects", nestedObjectText(100000), JsonParseError::tooDeep},
        {"truncated", R"({"a": [1, 2)", JsonParseError::notJson},
        {"empty", "", JsonParseError::notJson},
    };
    // Both entry points must agree on each text. parseJsonChecked names the reason for a refusal,
    // while parseJsonBounded reduces either reason to nullopt.
    for (const auto& c : cases) {
        const auto parsed = parseJsonChecked(c.text);
        if (c.error) {
            ASSERT_FALSE(parsed.has_value()) << c.name;
            EXPECT_EQ(parsed.error(), *c.error) << c.name;
            EXPECT_EQ(parseJsonBounded(c.text), std::nullopt) << c.name;
        } else {
            EXPECT_TRUE(parsed.has_value()) << c.name;
            EXPECT_TRUE(parseJsonBounded(c.text).has_value()) << c.name;
        }
    }
    EXPECT_EQ(describe(JsonParseError::tooDeep), "JSON nests too deeply");
    EXPECT_EQ(describe(JsonParseError::notJson), "not valid JSON");
}

// Only containers count as levels, so a scalar passes with 0 while an empty array already needs 1.
// Width costs nothing: 100000 elements still make depth 1. In the object case the deepest path is
// the outer object, the object under b, then the array under c, so 3 passes and 2 fails.
TEST(JsonRead, DepthOfABuiltValueIsCountedWithoutRecursion) {
    const struct {
        const char* name;
        json value;
        int maxDepth;
        bool within;
    } cases[] = {
        {"scalar", json(3), 0, true},
        {"empty array", json::array(), 0, false},
        {"empty array", json::array(), 1, true},
        {"wide and flat", json(std::vector<int>(100000, 7)), 1, true},
        {"object of arrays", json{{"a", {1, 2}}, {"b", {{"c", {3}}}}}, 3, true},
        {"object of arrays", json{{"a", {1, 2}}, {"b", {{"c", {3}}}}}, 2, false},
        {"at the limit", nestedArrays(kMaxJsonDepth), kMaxJsonDepth, true},
        {"one past the limit", nestedArrays(kMaxJsonDepth + 1), kMaxJsonDepth, false},
        {"a hundred thousand levels", nestedArrays(100000), kMaxJsonDepth, false},
    };
    for (const auto& c : cases) EXPECT_EQ(jsonValueNestsWithin(c.value, c.maxDepth), c.within) << c.name;
}
