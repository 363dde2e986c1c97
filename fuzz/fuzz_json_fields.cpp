// The strict field reader against a model of its rules: a required key that is missing,
// null or of another type fails the object; an optional key may be absent or null; the
// first failure sticks, names its key, and later reads give neutral values.
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/JsonFields.hpp"
#include "base/JsonRead.hpp"
#include "fuzz/FuzzCheck.hpp"

using namespace nappaw;
using nlohmann::json;

namespace {

// Readers 0 to 8 are the required forms and 9 to 17 the optional ones. A reader and its partner
// nine higher share the type r % 9, except 5 and 14, which read strings and integers. A new reader
// has to keep this layout in suits, in read and in the r < 9 test below.
constexpr int kReaders = 18;

// An empty array passes, whatever the element test.
bool allOf(const json& v, bool (*each)(const json&)) {
    if (!v.is_array()) return false;
    for (const auto& e : v)
        if (!each(e)) return false;
    return true;
}
bool isFinite(const json& e) { return jsonFiniteNumber(e).has_value(); }
bool isIntegral(const json& e) { return jsonIntegralValue(e).has_value(); }
bool isString(const json& e) { return e.is_string(); }

// Whether a present, non-null value suits reader r.
bool suits(int r, const json& v) {
    switch (r % 9) {
        case 0: return v.is_string();
        case 1: return isIntegral(v);
        case 2: return isFinite(v);
        case 3: return v.is_boolean();
        case 4: return allOf(v, isFinite);
        // The one pair whose types differ: r = 5 wants strings, while r = 14 also lands here (14 %
        // 9 = 5) and wants integers.
        case 5: return r < 9 ? allOf(v, isString) : allOf(v, isIntegral);
        case 6: return v.is_object();
        case 7: return v.is_array();
        case 8: return true;
    }
    return false;
}

// Calls reader r; true when it gave a neutral answer (empty, zero, absent). `expected` is
// the value the reader should have returned when it succeeds.
bool read(JsonFields& f, int r, const std::string& key, const json* expected) {
    // The f.ok() guard matters because after an earlier failure even a fitting value reads as
    // neutral, so comparing it would fail wrongly.
    switch (r) {
        case 0: { auto s = f.string(key); if (expected && f.ok()) FUZZ_CHECK(s == expected->get<std::string>()); return s.empty(); }
        case 1: { auto i = f.integer(key); if (expected && f.ok()) FUZZ_CHECK(i == *jsonIntegralValue(*expected)); return i == 0; }
        case 2: { auto d = f.number(key); if (expected && f.ok()) FUZZ_CHECK(d == *jsonFiniteNumber(*expected)); return d == 0; }
        case 3: { auto b = f.boolean(key); if (expected && f.ok()) FUZZ_CHECK(b == expected->get<bool>()); return !b; }
        // The list readers are compared by length only, not element by element.
        case 4: { auto n = f.numbers(key); if (expected && f.ok()) FUZZ_CHECK(n.size() == expected->size()); return n.empty(); }
        case 5: { auto s = f.strings(key); if (expected && f.ok()) FUZZ_CHECK(s.size() == expected->size()); return s.empty(); }
        // Compares addresses, not contents: the reader must return the element inside the parsed
        // document, not a copy.
        case 6: { auto* p = f.object(key); if (expected && f.ok()) FUZZ_CHECK(p == expected); return p == nullptr; }
        case 7: { auto* p = f.array(key); if (expected && f.ok()) FUZZ_CHECK(p == expected); return p == nullptr; }
        case 8: { auto* p = f.any(key); if (expected && f.ok()) FUZZ_CHECK(p == expected); return p == nullptr; }
        case 9: { auto s = f.optString(key); if (expected && f.ok()) FUZZ_CHECK(s == expected->get<std::string>()); return !s; }
        case 10: { auto i = f.optInteger(key); if (expected && f.ok()) FUZZ_CHECK(i == jsonIntegralValue(*expected)); return !i; }
        case 11: { auto d = f.optNumber(key); if (expected && f.ok()) FUZZ_CHECK(d == jsonFiniteNumber(*expected)); return !d; }
        case 12: { auto b = f.optBoolean(key); if (expected && f.ok()) FUZZ_CHECK(b == expected->get<bool>()); return !b; }
        case 13: { auto n = f.optNumbers(key); if (expected && f.ok()) FUZZ_CHECK(n && n->size() == expected->size()); return !n; }
        case 14: { auto n = f.optIntegers(key); if (expected && f.ok()) FUZZ_CHECK(n && n->size() == expected->size()); return !n; }
        case 15: { auto* p = f.optObject(key); if (expected && f.ok()) FUZZ_CHECK(p == expected); return p == nullptr; }
        case 16: { auto* p = f.optArray(key); if (expected && f.ok()) FUZZ_CHECK(p == expected); return p == nullptr; }
        case 17: { auto* p = f.optAny(key); if (expected && f.ok()) FUZZ_CHECK(p == expected); return p == nullptr; }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto value = parseJsonBounded(fuzz::text(data, size));
    if (!value) return 0;

    JsonFields fields(*value, "fuzz");
    // A root that is not an object has already failed at construction, before any read, so even an
    // optional read gives nothing.
    if (!value->is_object()) {
        FUZZ_CHECK(!fields.ok());
        FUZZ_CHECK(fields.string("a").empty() && fields.any("a") == nullptr && !fields.optAny("a"));
        return 0;
    }

    std::vector<std::string> keys;
    for (const auto& [key, _] : value->items()) keys.push_back(key);
    // Gives even an empty object one read, normally of an absent key.
    keys.push_back("\x01missing");
    // Which reader meets which key follows from the input's bytes.
    unsigned seed = 2166136261u;
    // Unsigned arithmetic wraps, and the seed depends on the input alone, so a failing input meets
    // the same readers when run again.
    for (std::size_t i = 0; i < size; ++i) seed = (seed ^ data[i]) * 16777619u;
    for (const auto& key : keys) {
        seed = seed * 37u + 11u;
        const int r = static_cast<int>(seed % kReaders);
        const bool required = r < 9;
        const auto it = value->find(key);
        // A null value is folded into "absent" here, so both take the same path below.
        const json* present = it != value->end() && !it->is_null() ? &*it : nullptr;
        // Taken before the read, which may change both. All keys share one JsonFields, so after
        // the first failure every later key takes the !wasOk branch.
        const bool wasOk = fields.ok();
        const std::string before = fields.error();

        // For example, r = 10 on the text "x" tests 10 % 9 = 1, not integral, so it must fail; on
        // null it must succeed, while r = 1 on null must fail.
        const bool shouldSucceed = present ? suits(r, *present) : !required;
        // The value is passed only when it suits the reader, since read converts it with get,
        // which throws on another type.
        const bool neutral = read(fields, r, key, shouldSucceed ? present : nullptr);
        if (!wasOk) {
            // The first failure sticks; later reads answer neutrally.
            FUZZ_CHECK(fields.error() == before);
            FUZZ_CHECK(neutral);
        } else if (shouldSucceed) {
            FUZZ_CHECK(fields.ok());
            // Not checked the other way round: a present "", 0 or false also counts as neutral for
            // a required reader.
            if (!present) FUZZ_CHECK(neutral);
        } else {
            FUZZ_CHECK(!fields.ok());
            FUZZ_CHECK(fields.error().starts_with("fuzz." + key + ": "));
            FUZZ_CHECK(neutral);
        }
    }
    return 0;
}
