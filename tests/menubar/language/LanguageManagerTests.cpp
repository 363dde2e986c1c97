// The display language below its widgets: the supported-language rule, the stored choice, the
// relaunch with its failure notice, the row's explanation and the preferred languages.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/Defaults.hpp"
#include "menubar/language/MacAppLanguageOption.hpp"
#include "menubar/language/MacLanguageManager.hpp"
#include "platform/fake/FakeAppRelauncher.hpp"
#include "platform/fake/ManualRunLoop.hpp"

namespace nappaw::test {
namespace {

using nlohmann::json;
using Codes = std::optional<std::string>;

// Drives MacLanguageManager and the functions around it with defaults in memory, a run loop turned
// by hand and a fake relauncher. The mapping of identifiers onto the table comes first, then what
// the manager makes of a stored list when it is built, then choices and relaunches. LanguageRig
// owns the fakes and the manager; a test finishes a relaunch itself and then runs the loop, since
// the manager acts on the answer there. The two texts are what the settings row shows.
const std::string kHint = "已保存语言设置，重新打开 Lumaro 后生效。";
const std::string kFourteen = "支持 14 种语言，切换后重启 Lumaro 生效。";

struct SupportedCase {
    std::optional<std::string> identifier;
    Codes expected;
};

class SupportedCode : public ::testing::TestWithParam<SupportedCase> {};

TEST_P(SupportedCode, MapsTheIdentifierOntoTheTable) {
    const auto& c = GetParam();
    // The view points into the test's parameter, which outlives the call. A missing identifier
    // stays nullopt, apart from an empty one.
    const auto identifier = c.identifier ? std::optional<std::string_view>(*c.identifier) : std::nullopt;
    EXPECT_EQ(MacAppLanguageOption::supportedCode(identifier), c.expected) << c.identifier.value_or("<none>");
}

// Without an exact entry the language part decides, so pt-PT lands on pt-BR and en-GB on en, and
// sv-SE finds nothing. Chinese also looks at script and region: HK gives zh-HK even behind Hant,
// while MO gives zh-Hant even with no script named.
const SupportedCase kIdentifiers[] = {
    {"zh-Hant-TW", "zh-Hant"},
    {"zh-Hant-HK", "zh-HK"},
    {"zh-Hant-MO", "zh-Hant"},
    {"zh-MO", "zh-Hant"},
    {"zh-Hans-CN", "zh-Hans"},
    {"pt-PT", "pt-BR"},
    {"en-GB", "en"},
    {"es-419", "es"},
    {"sv-SE", std::nullopt},
    // Exact matches ignore case once trimmed, and keep the table's spelling.
    {"  ZH-HK \n", "zh-HK"},
    {"PT-br", "pt-BR"},
    {"zh-tw", "zh-Hant"},
    {"zh", "zh-Hans"},
    {"AR", "ar"},
    // Empty language parts are skipped; nothing but dashes names nothing.
    {"-fr-CA", "fr"},
    {"---", std::nullopt},
    {"", std::nullopt},
    {" \t\n", std::nullopt},
    {std::nullopt, std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Identifiers, SupportedCode, ::testing::ValuesIn(kIdentifiers));

TEST(LanguageOption, TableInMenuOrderAndLookupIgnoresCase) {
    const auto all = MacAppLanguageOption::all();
    // An assertion, because the entries are indexed below; the number must also agree with the one
    // written in kFourteen.
    ASSERT_EQ(all.size(), 14u);
    EXPECT_EQ(all.front().code, "zh-Hans");
    EXPECT_EQ(all[3].nativeName, "English");
    EXPECT_EQ(all.back().code, "ar");
    EXPECT_EQ(MacAppLanguageOption::option("ZH-hant")->nativeName, "繁體中文");
    EXPECT_FALSE(MacAppLanguageOption::option(""));
    EXPECT_FALSE(MacAppLanguageOption::option(std::nullopt));
    // option() looks up the table's own codes and does no mapping: supportedCode() turns zh-tw
    // into zh-Hant, but here zh-TW has no entry.
    EXPECT_FALSE(MacAppLanguageOption::option("zh-TW"));
}

struct LanguageRig {
    explicit LanguageRig(std::optional<json> stored = std::nullopt) {
        // Seeded before make(), because the manager takes its launch language from the defaults
        // when it is built.
        if (stored) standard.set(MacLanguageManager::kAppleLanguagesKey, *stored);
    }
    MacLanguageManager& make() {
        manager = std::make_unique<MacLanguageManager>(
            MacLanguageManager::Services{.standard = standard, .runLoop = loop, .relauncher = &relauncher});
        return *manager;
    }
    // Null when the key is absent, which is how tests tell a removed list from an empty one.
    std::shared_ptr<const json> stored() const { return standard.value(MacLanguageManager::kAppleLanguagesKey); }

    MemoryDefaults standard;
    ManualRunLoop loop;
    FakeAppRelauncher relauncher;
    // Declared last and so destroyed first, while the defaults, loop and relauncher still exist.
    std::unique_ptr<MacLanguageManager> manager;
};

struct LaunchCase {
    std::optional<json> stored;
    Codes launched;
};

class LaunchLanguage : public ::testing::TestWithParam<LaunchCase> {};

// Only a list of strings in our own suite counts; its first entry is mapped onto the table.
TEST_P(LaunchLanguage, ComesFromTheStoredListsFirstEntry) {
    LanguageRig rig(GetParam().stored);
    auto& manager = rig.make();
    EXPECT_EQ(manager.launchedCode(), GetParam().launched);
    // Selection and launch language start out equal, which is why no relaunch is due yet.
    EXPECT_EQ(manager.selectedCode().value(), GetParam().launched);
    EXPECT_FALSE(manager.needsRelaunch());
    EXPECT_FALSE(manager.isRelaunching().value());
    EXPECT_FALSE(manager.relaunchNotice().value());
}

// The list is judged as a whole: in [1, "en"] the number spoils it, though a usable code follows.
// A bare string and an object are no lists and count as nothing stored, and sv is a proper list
// whose language the table lacks.
INSTANTIATE_TEST_SUITE_P(
    Stored, LaunchLanguage,
    ::testing::Values(LaunchCase{std::nullopt, std::nullopt}, LaunchCase{json::array({"en-GB", "fr"}), "en"},
                      LaunchCase{json::array({"zh-Hant-HK"}), "zh-HK"}, LaunchCase{json::array(), std::nullopt},
                      LaunchCase{json::array({"sv"}), std::nullopt}, LaunchCase{json("en"), std::nullopt},
                      LaunchCase{json::array({1, "en"}), std::nullopt},
                      LaunchCase{json::object({{"0", "en"}}), std::nullopt}));

TEST(LanguageManager, ChoosingStoresOneCodeAndClearsTheOlderKey) {
    LanguageRig rig;
    rig.standard.setString(MacLanguageManager::kLegacyOverrideKey, "ja");
    auto& manager = rig.make();
    // The older key's "ja" has no say at launch: the manager follows the system until something is
    // chosen.
    EXPECT_EQ(manager.currentDisplayName(), "跟随系统");

    manager.select("EN-us");
    EXPECT_EQ(manager.selectedCode().value(), Codes("en"));
    ASSERT_TRUE(rig.stored());
    // "EN-us" is stored as the table's code, in a list of one.
    EXPECT_EQ(*rig.stored(), json::array({"en"}));
    EXPECT_FALSE(rig.standard.contains(MacLanguageManager::kLegacyOverrideKey));
    EXPECT_TRUE(manager.needsRelaunch());
    EXPECT_EQ(manager.currentDisplayName(), "English");

    // Back to the language the process runs in.
    manager.select(std::nullopt);
    EXPECT_FALSE(rig.stored());
    EXPECT_FALSE(manager.needsRelaunch());
}

// The launch language stays ja throughout, and needsRelaunch() compares the selection with it:
// following the system differs and needs a restart, ja again does not, and sv-SE, which maps to
// nothing, differs once more.
TEST(LanguageManager, FollowingTheSystemAfterAChosenLaunchRemovesTheListAndNeedsARestart) {
    LanguageRig rig(json::array({"ja"}));
    auto& manager = rig.make();
    EXPECT_EQ(manager.currentDisplayName(), "日本語");
    manager.select("");
    EXPECT_FALSE(rig.stored());
    EXPECT_FALSE(manager.selectedCode().value());
    EXPECT_TRUE(manager.needsRelaunch());
    // An unsupported code is following the system as well.
    manager.select("ja");
    EXPECT_FALSE(manager.needsRelaunch());
    manager.select("sv-SE");
    EXPECT_FALSE(rig.stored());
    EXPECT_TRUE(manager.needsRelaunch());
}

TEST(LanguageManager, TwoPressesStartOneRelaunchAndSuccessQuits) {
    LanguageRig rig;
    auto& manager = rig.make();
    manager.select("en");
    int changes = 0;
    auto sub = manager.observeChanges([&] { ++changes; });
    manager.relaunch();
    manager.relaunch();
    EXPECT_EQ(rig.relauncher.starts(), 1);
    EXPECT_TRUE(manager.isRelaunching().value());
    // One change for the two presses: the second is dropped while a relaunch is under way, so it
    // notifies nobody.
    EXPECT_EQ(changes, 1);

    ASSERT_TRUE(rig.relauncher.finish(true));
    EXPECT_EQ(rig.relauncher.quits(), 0);  // handled on the run loop
    rig.loop.runPending();
    EXPECT_EQ(rig.relauncher.quits(), 1);
    // After success the flag stays up, since the process is about to quit; a further press
    // therefore starts nothing.
    EXPECT_TRUE(manager.isRelaunching().value());
    manager.relaunch();
    EXPECT_EQ(rig.relauncher.starts(), 1);
}

TEST(LanguageManager, AFailedStartKeepsTheChoiceAndSetsTheNoticeUntilTheNextChoice) {
    LanguageRig rig;
    auto& manager = rig.make();
    manager.select("fr");
    manager.relaunch();
    rig.relauncher.finish(false);
    rig.loop.runPending();
    EXPECT_EQ(rig.relauncher.quits(), 0);
    EXPECT_FALSE(manager.isRelaunching().value());
    EXPECT_EQ(manager.relaunchNotice().value(), Codes(kHint));
    EXPECT_EQ(*rig.stored(), json::array({"fr"}));

    // It may be tried again, and a new choice clears the notice.
    manager.relaunch();
    // The failure lowered the flag, so this press starts a second relaunch and takes the old
    // notice away before its own result is known.
    EXPECT_EQ(rig.relauncher.starts(), 2);
    EXPECT_FALSE(manager.relaunchNotice().value());
    rig.relauncher.finish(false);
    rig.loop.runPending();
    manager.select("de");
    EXPECT_FALSE(manager.relaunchNotice().value());
}

TEST(LanguageManager, WithoutARelauncherEveryRelaunchFails) {
    LanguageRig rig;
    MacLanguageManager manager({.standard = rig.standard, .runLoop = rig.loop, .relauncher = nullptr});
    manager.select("ko");
    manager.relaunch();
    // The loop is not run here: with no relauncher the failure must be complete when relaunch()
    // returns.
    EXPECT_FALSE(manager.isRelaunching().value());
    EXPECT_EQ(manager.relaunchNotice().value(), Codes(kHint));
}

TEST(LanguageManager, AnAnswerAfterTheManagerWentIsDropped) {
    LanguageRig rig;
    rig.make().relaunch();
    // Goes while the answer is still open. The later success must neither reach the destroyed
    // manager nor quit the program, though relauncher and loop live on in the rig.
    rig.manager.reset();
    rig.relauncher.finish(true);
    rig.loop.runPending();
    EXPECT_EQ(rig.relauncher.quits(), 0);
}

// The notice first, then the hint while a restart is due, else the fourteen-languages line.
TEST(LanguageRow, SubtitleOrder) {
    LanguageRig rig(json::array({"en"}));
    auto& manager = rig.make();
    EXPECT_EQ(languageRowTitle(), "显示语言");
    EXPECT_EQ(languageRowSubtitle(manager), kFourteen);
    manager.select("en");
    EXPECT_EQ(languageRowSubtitle(manager), kFourteen);
    // Launched in en, so choosing it leads a restart, and going back to en ends the need for one.
    manager.select("it");
    EXPECT_EQ(languageRowSubtitle(manager), kHint);
    manager.select("en");
    EXPECT_EQ(languageRowSubtitle(manager), kFourteen);
    // A relaunch that fails while nothing waits: only the notice can explain the row.
    manager.relaunch();
    rig.relauncher.finish(false);
    rig.loop.runPending();
    // Notice and restart hint share one text, so this check is what shows that the line below
    // comes from the notice.
    EXPECT_FALSE(manager.needsRelaunch());
    EXPECT_EQ(languageRowSubtitle(manager), kHint);
}

struct PreferredCase {
    const char* name;
    std::optional<json> stored;
    // Unset and set but empty are different inputs, though both lead on to the system's list.
    std::optional<std::string> languageVariable;
    std::vector<std::string> system;
    std::vector<std::string> expected;
};

class PreferredLanguages : public ::testing::TestWithParam<PreferredCase> {};

TEST_P(PreferredLanguages, ChoiceElseLanguageVariableElseSystem) {
    const auto& c = GetParam();
    MemoryDefaults standard;
    if (c.stored) standard.set(MacLanguageManager::kAppleLanguagesKey, *c.stored);
    const auto variable = c.languageVariable ? std::optional<std::string_view>(*c.languageVariable) : std::nullopt;
    EXPECT_EQ(preferredLanguages(standard, variable, c.system), c.expected) << c.name;
}

// In the "variable" case the text is split at colons, the parts from "." and "@" on are cut and
// underscores become dashes: zh_TW.UTF-8 gives zh-TW and en_US@euro gives en-US, while the empty
// item and C drop out. C:POSIX leaves nothing, so the system's list is used, and its zh_CN.UTF-8
// is cleaned the same way. An empty list or a bare string in the defaults is no choice.
INSTANTIATE_TEST_SUITE_P(
    Sources, PreferredLanguages,
    ::testing::Values(PreferredCase{"choice", json::array({"en"}), "zh_CN:zh", {"zh-CN"}, {"en"}},
                      PreferredCase{
                          "variable", std::nullopt, "zh_TW.UTF-8:en_US@euro::C", {"de-DE"}, {"zh-TW", "en-US"}},
                      PreferredCase{"empty variable", std::nullopt, "", {"zh_CN.UTF-8"}, {"zh-CN"}},
                      PreferredCase{"variable naming no language", std::nullopt, "C:POSIX", {"fr-FR"}, {"fr-FR"}},
                      PreferredCase{"no variable", std::nullopt, std::nullopt, {"en-US", "en"}, {"en-US", "en"}},
                      PreferredCase{"empty choice", json::array(), std::nullopt, {"ja-JP"}, {"ja-JP"}},
                      PreferredCase{"choice of another type", json("en"), std::nullopt, {"ja-JP"}, {"ja-JP"}},
                      PreferredCase{"nothing at all", std::nullopt, std::nullopt, {}, {}}));

}  // namespace
}  // namespace nappaw::test
