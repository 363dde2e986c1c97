#pragma once
// The promise every wire model makes: JSON that decodes into T encodes again (no throw)
// and the encoding, as bytes, decodes into an equal T.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "fish/wire/StrictJson.hpp"
#include "fuzz/FuzzCheck.hpp"

namespace nappaw::fuzz {

// `parsed` is the input through wirejson::parse, done once for all models.
template <class T>
void wireRoundTrip(const nlohmann::json& parsed) {
    const auto value = decodeJsonValue<T>(parsed);
    if (!value) return;
    nlohmann::json encoded;
    try {
        encoded = *value;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "encoding a decoded value threw: %s\n", error.what());
        FUZZ_CHECK(false);
    }
    const auto again = decodeJson<T>(wirejson::dump(encoded));
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(*again == *value);
}

}  // namespace nappaw::fuzz
