// A defaults suite file read by FileDefaults: a JSON object within the nesting bound
// loads key for key; anything else is kept aside as "<file>.corrupt-<ms>" and the suite
// starts empty. Whatever loaded can be stored again, written and read back unchanged.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "base/Defaults.hpp"
#include "base/JsonRead.hpp"
#include "fuzz/FuzzCheck.hpp"

using namespace nappaw;
namespace fs = std::filesystem;

namespace {

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz::ScratchFolder scratch("defaults");
    scratch.reset();
    const auto text = fuzz::text(data, size);
    const fs::path file = scratch.write("standard.json", text);

    const auto parsed = parseJsonChecked(text);
    const bool loads = parsed && parsed->is_object();
    {
        FileDefaults suite(file);
        const auto keys = suite.keys();
        if (!loads) {
            // Empty, and the file kept aside byte for byte.
            FUZZ_CHECK(keys.empty());
            FUZZ_CHECK(!fs::exists(file));
            int aside = 0;
            for (const auto& entry : fs::directory_iterator(scratch.path())) {
                FUZZ_CHECK(entry.path().filename().string().starts_with("standard.json.corrupt-"));
                FUZZ_CHECK(readAll(entry.path()) == text);
                ++aside;
            }
            FUZZ_CHECK(aside == 1);
            return 0;
        }

        FUZZ_CHECK(keys.size() == parsed->size());
        MemoryDefaults copy;
        for (const auto& key : keys) {
            const auto value = suite.value(key);
            FUZZ_CHECK(value != nullptr);
            FUZZ_CHECK(parsed->contains(key) && *value == parsed->at(key));
            FUZZ_CHECK(jsonValueNestsWithin(*value, Defaults::kMaxValueDepth));
            if (const auto b = suite.boolValue(key)) FUZZ_CHECK(value->is_boolean() && *b == value->get<bool>());
            if (const auto s = suite.string(key)) FUZZ_CHECK(value->is_string() && *s == value->get<std::string>());
            // Typed reads give the stored number, never a wrapped or converted one.
            if (const auto d = suite.number(key)) FUZZ_CHECK(value->is_number() && *d == value->get<double>());
            if (const auto i = suite.integer(key)) {
                FUZZ_CHECK(value->is_number());
                FUZZ_CHECK(static_cast<double>(*i) == value->get<double>());
                if (value->is_number_integer() && !value->is_number_unsigned()) FUZZ_CHECK(*i == value->get<std::int64_t>());
            }
            // What a suite loads, a suite stores.
            copy.set(key, *value);
            FUZZ_CHECK(copy.value(key) != nullptr && *copy.value(key) == *value);
        }
        // A change writes the whole suite.
        suite.setInteger("fuzz.written", 1);
        FUZZ_CHECK(suite.lastWriteSucceeded());
    }

    const FileDefaults reread(file);
    FUZZ_CHECK(reread.keys().size() == parsed->size() + (parsed->contains("fuzz.written") ? 0 : 1));
    for (const auto& [key, value] : parsed->items()) {
        if (key == "fuzz.written") continue;
        const auto back = reread.value(key);
        FUZZ_CHECK(back != nullptr && *back == value);
    }
    FUZZ_CHECK(reread.integer("fuzz.written") == 1);
    return 0;
}
