#include "world/LocalizedFormat.hpp"

#include "base/Text.hpp"

namespace nappaw {

std::string localizedFormat(std::string_view format, std::string_view comment,
                            std::initializer_list<std::string_view> values) {
    return fillFormat(localized(format, comment), values);
}

}  // namespace nappaw
