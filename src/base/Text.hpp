#pragma once
// User-facing text and the Unicode rules that limit names and notes.
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace nappaw {

// Every user-facing line passes through here with a comment that says where it shows.
// Returns the source text until a catalog is installed.
std::string localized(std::string_view text, std::string_view comment);

// A format's slots filled in one pass: "%@" and "%lld" take the next value (none left:
// nothing), "%%" is one "%", anything else is kept. A value is copied as it is and never read
// as format text, so a name that holds "%@" shows as those characters.
std::string fillFormat(std::string_view format, std::span<const std::string_view> values);
std::string fillFormat(std::string_view format, std::initializer_list<std::string_view> values);

// Installs (or, with an empty function, removes) the lookup a language manager provides.
// It returns the translation, or an empty string to keep the source text.
using LocalizationCatalog = std::function<std::string(std::string_view text, std::string_view comment)>;
void installLocalizationCatalog(LocalizationCatalog catalog);

// Number of extended grapheme clusters (what a person counts as characters).
// Invalid UTF-8 bytes count one each.
std::size_t graphemeCount(std::string_view utf8);
// The first maxGraphemes clusters, never splitting a cluster.
std::string truncateGraphemes(std::string_view utf8, std::size_t maxGraphemes);
// Removes Unicode white space and newlines at both ends.
std::string trimWhitespace(std::string_view utf8);
// True when the text holds nothing but white space.
bool isBlank(std::string_view utf8);
// The Unicode upper-case mapping, full and locale-free ("ß" becomes "SS"). Invalid UTF-8
// bytes are kept as they are.
std::string upperCased(std::string_view utf8);

}  // namespace nappaw
