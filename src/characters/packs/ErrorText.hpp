#pragma once
// Outside strings (archive entry names, pack ids, platforms, file names, server values)
// placed into an error text are cut, so a hostile name cannot flood a log line.
#include <cstddef>
#include <string>
#include <string_view>

namespace nappaw {

// Enough to recognise any real name; a longer one is hostile or broken.
inline constexpr std::size_t kMaxErrorNameBytes = 200;

// The text unchanged when it fits in kMaxErrorNameBytes; otherwise its first bytes, cut on
// a UTF-8 character boundary, followed by "…", together at most kMaxErrorNameBytes.
std::string errorTextName(std::string_view outside);

}  // namespace nappaw
