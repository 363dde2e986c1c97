#include "world/LocalizedFormat.hpp"

#include "base/Text.hpp"

namespace nappaw {

std::string fillFormat(std::string_view format, std::span<const std::string_view> values) {
    std::string out;
    out.reserve(format.size() + 32);
    auto next = values.begin();
    for (std::size_t i = 0; i < format.size();) {
        const std::string_view rest = format.substr(i);
        const std::size_t slot = rest.starts_with("%@") ? 2 : rest.starts_with("%lld") ? 4 : 0;
        if (slot > 0) {
            if (next != values.end()) out.append(*next++);
            i += slot;
            continue;
        }
        if (rest.starts_with("%%")) {
            out.push_back('%');
            i += 2;
            continue;
        }
        out.push_back(format[i]);
        ++i;
    }
    return out;
}

std::string fillFormat(std::string_view format, std::initializer_list<std::string_view> values) {
    return fillFormat(format, std::span<const std::string_view>(values.begin(), values.size()));
}

std::string localizedFormat(std::string_view format, std::string_view comment,
                            std::initializer_list<std::string_view> values) {
    return fillFormat(localized(format, comment), values);
}

}  // namespace nappaw
