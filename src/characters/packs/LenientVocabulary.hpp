#pragma once
// A wire vocabulary the server may extend: the known cases plus `unknown`, which carries
// any other text unchanged and is written back exactly as it came.
#include <array>
#include <cstddef>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace nappaw {

// Tag supplies: `enum class Case` (known cases in declaration order, then `unknown`),
// `texts` (the wire text of each known case, same order) and `name` (for errors).
template <class Derived, class Tag>
class LenientVocabulary {
public:
    using Case = typename Tag::Case;

    LenientVocabulary(Case known) : case_(known) {}  // NOLINT: implicit by design

    // An unknown value; one carrying a known wire text still differs from that case.
    static Derived unknown(std::string text) {
        Derived value(Case::unknown);
        value.text_ = std::move(text);
        return value;
    }
    // Total: an exact, case-sensitive match against the known texts, else unknown.
    static Derived fromText(std::string_view text) {
        for (std::size_t i = 0; i < Tag::texts.size(); ++i)
            if (Tag::texts[i] == text) return Derived(static_cast<Case>(i));
        return unknown(std::string(text));
    }

    Case kind() const { return case_; }
    bool isUnknown() const { return case_ == Case::unknown; }
    // The wire text of a known case, or the carried text of an unknown one.
    std::string text() const {
        if (case_ == Case::unknown) return text_;
        return std::string(Tag::texts[static_cast<std::size_t>(case_)]);
    }

    // The value must be one JSON string. Never throws.
    static std::expected<Derived, std::string> decode(const nlohmann::json& json);
    nlohmann::json toJson() const;

    friend bool operator==(const LenientVocabulary& a, const LenientVocabulary& b) {
        return a.case_ == b.case_ && (a.case_ != Case::unknown || a.text_ == b.text_);
    }
    friend bool operator==(const LenientVocabulary& a, Case b) { return a.case_ == b && b != Case::unknown; }

    std::size_t hash() const {
        const std::size_t h = std::hash<int>{}(static_cast<int>(case_));
        return case_ == Case::unknown ? h ^ (std::hash<std::string>{}(text_) << 1) : h;
    }

private:
    Case case_;
    std::string text_;
};

}  // namespace nappaw
