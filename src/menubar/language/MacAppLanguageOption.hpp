#pragma once
// The fourteen display languages the application offers, in menu order, each with its name in its
// own language, and the rule that maps any language identifier onto one of them.
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace nappaw {

struct MacAppLanguageOption {
    std::string code;        // as the system writes it: "zh-Hans", "pt-BR", "en"
    std::string nativeName;  // "简体中文", "English"

    bool operator==(const MacAppLanguageOption&) const = default;

    // The table, in menu order.
    static std::span<const MacAppLanguageOption> all();
    // The option whose code equals `code` ignoring letter case; none for none or empty.
    static std::optional<MacAppLanguageOption> option(std::optional<std::string_view> code);
    // The table code an identifier ("zh-Hant-TW", " ZH-HK ", "en_GB") stands for, or none.
    static std::optional<std::string> supportedCode(std::optional<std::string_view> identifier);
};

}  // namespace nappaw
