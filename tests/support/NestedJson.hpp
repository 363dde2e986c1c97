#pragma once
// Deeply nested JSON values for the depth-limit tests.
#include <nlohmann/json.hpp>

namespace nappaw::testing {

// A value `levels` arrays deep around the number 1, built without recursion.
inline nlohmann::json nestedArrays(int levels) {
    nlohmann::json value = 1;
    for (int i = 0; i < levels; ++i) {
        nlohmann::json outer = nlohmann::json::array();
        outer.push_back(std::move(value));
        value = std::move(outer);
    }
    return value;
}

}  // namespace nappaw::testing
