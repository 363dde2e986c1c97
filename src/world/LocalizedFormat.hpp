#pragma once
// Lines built from parts: the localized format (whose key keeps "%@" or "%lld" where a value
// goes) with its values filled in. A value is copied as it is and never read as format text, so a
// name from a server that holds "%@" or "%lld" shows as those characters.
#include <initializer_list>
#include <string>
#include <string_view>

#include "base/Text.hpp"

namespace nappaw {

// The translation of `format` (see localized) with the values filled in.
std::string localizedFormat(std::string_view format, std::string_view comment,
                            std::initializer_list<std::string_view> values);

}  // namespace nappaw
