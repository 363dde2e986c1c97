// The tuning store's "params.json": every built-in key keeps a value that is finite, not
// negative, at least 40 for "petSizePt" and at most 100 for the count keys; a number the
// file gives for a key is the value, after those clamps; shown values read back exactly.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "base/JsonRead.hpp"
#include "base/RandomSource.hpp"
#include "fuzz/FuzzCheck.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "platform/ResourceFolder.hpp"

using namespace nappaw;

namespace {

// The whole text has to parse: a unit or a trailing space would leave result.ptr short of the end.
// Equality is exact, so formatDefault must write enough digits; 0.1 + 0.2 shown as "0.3" would
// fail. from_chars ignores the locale, so a decimal comma stops the parse too.
void checkShownValue(double value) {
    const std::string shown = MacMotionParamsStore::formatDefault(value);
    double back = 0;
    const auto result = std::from_chars(shown.data(), shown.data() + shown.size(), back);
    FUZZ_CHECK(result.ec == std::errc() && result.ptr == shown.data() + shown.size());
    FUZZ_CHECK(back == value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz::ScratchFolder scratch("params");
    const auto text = fuzz::text(data, size);
    scratch.write("params.json", text);
    const DirectoryResourceFolder folder(scratch.path());

    // The fixed seed keeps any random draw the same each time an input is replayed.
    const MacMotionParamsStore store(&folder, nullptr, std::make_unique<SeededRandom>(7));
    const auto reading = MacMotionParamsStore::readParamsFile(store.bundleURL());
    // Exactly the built-in keys: a key the file leaves out is still there, and one it invents adds
    // nothing.
    FUZZ_CHECK(reading.values.size() == MacMotionParamsStore::builtInKeyCount);

    const auto json = parseJsonBounded(text);
    const bool usable = json && json->is_object();
    for (const auto& entry : MacMotionParamsStore::builtInTable()) {
        const double value = store.value(entry.key);
        FUZZ_CHECK(std::isfinite(value));
        FUZZ_CHECK(value >= 0);
        if (entry.key == "petSizePt") FUZZ_CHECK(value >= 40);
        if (MacMotionParamsStore::countKeys().contains(entry.key)) FUZZ_CHECK(value <= 100);
        // Sanitizing must settle in one pass: a clamped value goes through again unchanged.
        FUZZ_CHECK(MacMotionParamsStore::sanitized(value, entry.key) == value);

        const auto read = reading.values.find(entry.key);
        FUZZ_CHECK(read != reading.values.end());
        // The reading may hold the number before its clamps; the store's value is that number
        // sanitized.
        FUZZ_CHECK(MacMotionParamsStore::sanitized(read->second, entry.key) == value);
        if (usable) {
            const auto member = json->find(std::string(entry.key));
            if (member != json->end() && member->is_number())
                FUZZ_CHECK(value == MacMotionParamsStore::sanitized(member->get<double>(), entry.key));
        }
        checkShownValue(value);
        checkShownValue(read->second);
    }
    // Holds even when the input defines this very key.
    FUZZ_CHECK(store.value("no such key") == 0);
    return 0;
}
