#pragma once
// The JSON decoder's own error: what was wrong, for logs. Never carries secret content.
#include <string>

namespace nappaw {

struct JsonDecodeError {
    std::string description;
    friend bool operator==(const JsonDecodeError&, const JsonDecodeError&) = default;
};

}  // namespace nappaw
