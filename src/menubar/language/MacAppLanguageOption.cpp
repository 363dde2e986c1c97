/*
 * Turns loosely written language identifiers into entries of one fixed table. Lookups run from
 * strict to loose: an exact code ignoring case, then the Chinese and Portuguese rules, then the
 * bare language part. Callers get codes as the table spells them, so two results can be compared
 * directly.
 */
#include "menubar/language/MacAppLanguageOption.hpp"

#include <array>
#include <string>

#include "base/Text.hpp"

namespace nappaw {
namespace {

// Built once on first use and never changed, so the pointers from find() and the span from all()
// stay valid after the call.
const std::array<MacAppLanguageOption, 14>& table() {
    static const std::array<MacAppLanguageOption, 14> options{{
        {"zh-Hans", "简体中文"},
        {"zh-Hant", "繁體中文"},
        {"zh-HK", "繁體中文（香港）"},
        {"en", "English"},
        {"ja", "日本語"},
        {"ko", "한국어"},
        {"de", "Deutsch"},
        {"fr", "Français"},
        {"es", "Español"},
        {"pt-BR", "Português (Brasil)"},
        {"it", "Italiano"},
        {"ru", "Русский"},
        {"id", "Bahasa Indonesia"},
        {"ar", "العربية"},
    }};
    return options;
}

std::string asciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    return asciiLower(a) == asciiLower(b);
}

const MacAppLanguageOption* find(std::string_view code) {
    for (const auto& option : table())
        if (equalIgnoringCase(option.code, code)) return &option;
    return nullptr;
}

// The text before the first "-", skipping empty parts; the whole text when every part is empty.
std::string_view languagePart(std::string_view identifier) {
    // For "-en-us" the first part is empty, so start moves to 1 and "en" is returned; "--" runs
    // out of parts and comes back whole. The result is a view into the argument.
    std::size_t start = 0;
    while (start <= identifier.size()) {
        const std::size_t dash = identifier.find('-', start);
        const std::size_t end = dash == std::string_view::npos ? identifier.size() : dash;
        if (end > start) return identifier.substr(start, end - start);
        if (dash == std::string_view::npos) break;
        start = dash + 1;
    }
    return identifier;
}

}  // namespace

std::span<const MacAppLanguageOption> MacAppLanguageOption::all() {
    return table();
}

std::optional<MacAppLanguageOption> MacAppLanguageOption::option(std::optional<std::string_view> code) {
    if (!code || code->empty()) return std::nullopt;
    if (const auto* found = find(*code)) return *found;
    return std::nullopt;
}

std::optional<std::string> MacAppLanguageOption::supportedCode(std::optional<std::string_view> identifier) {
    if (!identifier) return std::nullopt;
    const std::string trimmed = trimWhitespace(*identifier);
    if (trimmed.empty()) return std::nullopt;
    if (const auto* exact = find(trimmed)) return exact->code;

    const std::string lower = asciiLower(trimmed);
    const auto startsWith = [&lower](std::string_view prefix) { return lower.starts_with(prefix); };
    // The Hong Kong test has to precede the zh-hant one, since "zh-hant-hk" matches both. Other
    // Chinese falls through to Simplified, so "zh-CN" gives "zh-Hans", while "de-AT" reaches the
    // last lookup as "de".
    if (startsWith("zh-hk") || startsWith("zh-hant-hk")) return "zh-HK";
    if (startsWith("zh-hant") || startsWith("zh-tw") || startsWith("zh-mo")) return "zh-Hant";
    if (startsWith("zh")) return "zh-Hans";
    if (startsWith("pt")) return "pt-BR";
    if (const auto* byLanguage = find(languagePart(lower))) return byLanguage->code;
    return std::nullopt;
}

}  // namespace nappaw
