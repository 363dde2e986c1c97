// The display language's readers of outside text: a language identifier from the desktop (the
// LANGUAGE variable, the locale's list) and the stored "AppleLanguages" value. Every input is read
// as an identifier, as the LANGUAGE variable and, when it parses, as the stored value. None throws;
// an identifier maps to none or a code of the table; the preferred languages read from the variable
// are tags (no "_", ".", "@" or ":"), and no preferred language is empty; a manager made over any
// stored value runs in none or a code of the table and needs no relaunch.
#include <algorithm>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "base/Defaults.hpp"
#include "base/JsonRead.hpp"
#include "fuzz/FuzzCheck.hpp"
#include "menubar/language/MacAppLanguageOption.hpp"
#include "menubar/language/MacLanguageManager.hpp"
#include "platform/fake/ManualRunLoop.hpp"

using namespace nappaw;

namespace {

bool inTable(const std::optional<std::string>& code) {
    if (!code) return true;
    for (const auto& option : MacAppLanguageOption::all())
        if (option.code == *code) return true;
    return false;
}

void checkTags(const std::vector<std::string>& languages, bool fromSystem) {
    for (const auto& tag : languages) {
        if (!fromSystem) continue;
        FUZZ_CHECK(!tag.empty());
        FUZZ_CHECK(tag.find_first_of("_.@:") == std::string::npos);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::text(data, size);
    FUZZ_CHECK(inTable(MacAppLanguageOption::supportedCode(text)));
    if (const auto option = MacAppLanguageOption::option(text)) FUZZ_CHECK(inTable(option->code));

    MemoryDefaults empty;
    checkTags(preferredLanguages(empty, text, {}), true);
    for (const auto& tag : preferredLanguages(empty, std::nullopt, {std::string(text)})) FUZZ_CHECK(!tag.empty());

    if (auto stored = parseJsonBounded(text)) {
        MemoryDefaults standard;
        standard.set(MacLanguageManager::kAppleLanguagesKey, *stored);
        ManualRunLoop loop;
        MacLanguageManager manager({.standard = standard, .runLoop = loop, .relauncher = nullptr});
        FUZZ_CHECK(inTable(manager.launchedCode()));
        FUZZ_CHECK(!manager.needsRelaunch());
        const auto list = MacLanguageManager::appLanguagesOverride(standard);
        FUZZ_CHECK(list.has_value() ==
                   (stored->is_array() &&
                    std::all_of(stored->begin(), stored->end(), [](const auto& e) { return e.is_string(); })));
        checkTags(preferredLanguages(standard, std::nullopt, {}), !list || list->empty());
    }
    return 0;
}
