#pragma once
// Transparent string hash, so unordered maps keyed by std::string look up string_views
// without allocating.
#include <cstddef>
#include <functional>
#include <string_view>

namespace nappaw {

struct TransparentStringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept {
        return std::hash<std::string_view>{}(s);
    }
};

}  // namespace nappaw
