/*
 * Compares the constants and pure functions of the paper kit with hand-worked numbers: colours,
 * type sizes, the press squash, the spring, metrics, text fitting and spoken names. Time goes into
 * the spring as plain seconds, so no test waits on a clock. Symbols are checked in two steps: one
 * test proves the table consistent in itself, then another reads the windows' source text line by
 * line, collects the names written there and looks them up in that table. That reading depends on
 * how the code is laid out, so a new way of writing a symbol name may need a new pattern.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "base/Text.hpp"
#include "paper/MacType.hpp"
#include "paper/PaperFeedback.hpp"
#include "paper/PaperInk.hpp"
#include "paper/PaperMetrics.hpp"
#include "paper/PaperSpring.hpp"
#include "paper/PaperSymbols.hpp"

namespace nappaw {
namespace {

TEST(PaperInkTest, PaletteValuesAndSpring) {
    EXPECT_EQ(PaperInk::ink, (PaperColor{28, 23, 20, 1}));
    EXPECT_EQ(PaperInk::inkHairline, (PaperColor{28, 23, 20, 0.16}));
    EXPECT_EQ(PaperInk::brown, (PaperColor{110, 79, 56, 1}));
    EXPECT_EQ(PaperInk::danger, (PaperColor{198, 40, 40, 1}));
    EXPECT_EQ(PaperInk::taupe, (PaperColor{221, 205, 193, 1}));
    EXPECT_EQ(PaperInk::wandPink, PaperInk::pink);
    EXPECT_EQ(PaperInk::wandHoney, PaperInk::honey);
    // Channels run from 0 to 255 but are not whole numbers: 0.70 x 255 is 178.5, and rounding it
    // to 178 or 179 would miss the tolerance by far.
    EXPECT_NEAR(PaperInk::tan.green / 255, 0.70, 1e-12);
    EXPECT_EQ(PaperInk::squishSpring, (PaperSpringParameters{0.32, 0.55, 0}));
}

TEST(MacTypeTest, TextStylePixelSizesAndSharedFonts) {
    const std::pair<PaperTextStyle, double> sizes[] = {
        {PaperTextStyle::largeTitle, 26}, {PaperTextStyle::title, 22},      {PaperTextStyle::title2, 17},
        {PaperTextStyle::title3, 15},     {PaperTextStyle::headline, 13},   {PaperTextStyle::body, 13},
        {PaperTextStyle::callout, 12},    {PaperTextStyle::subheadline, 11}, {PaperTextStyle::footnote, 10},
        {PaperTextStyle::caption, 10},    {PaperTextStyle::caption2, 10},
    };
    for (const auto& [style, px] : sizes) EXPECT_EQ(paperTextPixelSize(style), px);

    EXPECT_EQ(MacType::display, (PaperFontSpec{22, PaperFontWeight::black, PaperFontDesign::rounded, false, 0}));
    EXPECT_EQ(MacType::title, (PaperFontSpec{17, PaperFontWeight::heavy, PaperFontDesign::standard, false, 0}));
    EXPECT_EQ(MacType::emphasis.weight, PaperFontWeight::semibold);
    EXPECT_EQ(MacType::label, (PaperFontSpec{11, PaperFontWeight::bold, PaperFontDesign::standard, false, 0}));
    EXPECT_EQ(MacType::body.weight, PaperFontWeight::medium);
    EXPECT_EQ(MacType::caption, (PaperFontSpec{10, PaperFontWeight::semibold, PaperFontDesign::standard, false, 0}));
}

// The arguments are pressed, then reduce motion. A press widens to 1.06 and flattens to 0.9, and
// reduce motion turns it into no change of scale at all.
TEST(PaperPressTest, SquashOnlyWhilePressedWithoutReduceMotion) {
    EXPECT_EQ(PaperPress::targetScale(true, false), (PaperScale{1.06, 0.9}));
    EXPECT_EQ(PaperPress::targetScale(true, true), (PaperScale{1, 1}));
    EXPECT_EQ(PaperPress::targetScale(false, false), (PaperScale{1, 1}));
    EXPECT_EQ(PaperPress::targetScale(false, true), (PaperScale{1, 1}));
}

TEST(PaperSpringTest, SettlesOnTargetWithOneOvershootAndRests) {
    PaperSpringValue spring(PaperInk::squishSpring, 0);
    // The second argument is the moment the swing starts, on the same time line that value() and
    // isMoving() are asked about. At that very moment the value is still the old one.
    spring.setTarget(1, 10);
    EXPECT_DOUBLE_EQ(spring.value(10), 0);
    EXPECT_TRUE(spring.isMoving(10.1));
    // Damping 0.55 swings past the target once within the first response.
    double peak = 0;
    for (double t = 10; t < 10.5; t += 0.005) peak = std::max(peak, spring.value(t));
    // For a damped spring of ratio 0.55 the first overshoot is e^(-pi x 0.55 / sqrt(1 - 0.55^2)),
    // about 0.126, so the peak lies near 1.126. The bounds leave room around that and still catch
    // a spring that creeps in without overshoot.
    EXPECT_GT(peak, 1.05);
    EXPECT_LT(peak, 1.3);
    EXPECT_GT(spring.restAt(), 10.3);
    EXPECT_LT(spring.restAt(), 11.5);
    EXPECT_FALSE(spring.isMoving(spring.restAt() + 0.001));
    // Past restAt() the value is the target itself, not a tiny remainder of the swing. The next
    // check looks just before that time: the final step onto the target must stay within twice the
    // rest distance, or it would show as a jump.
    EXPECT_DOUBLE_EQ(spring.value(spring.restAt() + 0.001), 1);
    EXPECT_NEAR(spring.value(spring.restAt() - 0.001), 1, 2 * PaperSpringValue::kRestDistance);
}

TEST(PaperSpringTest, RetargetMidSwingKeepsPositionAndVelocity) {
    PaperSpringValue spring(PaperInk::squishSpring, 0);
    spring.setTarget(1, 0);
    const double before = spring.value(0.05);
    // The speed before the change is a central difference over 2 ms around 0.05. It has to be
    // taken now, because setTarget() below replaces the swing it is measured on.
    const double slope = (spring.value(0.051) - spring.value(0.049)) / 0.002;
    spring.setTarget(0, 0.05);
    EXPECT_NEAR(spring.value(0.05), before, 1e-9);
    // This difference looks forward, from 0.05 to 0.051, since 0.049 lies before the new swing
    // begins. The pull towards the new target already bends the curve within that millisecond,
    // hence the tolerance of a tenth.
    const double slopeAfter = (spring.value(0.051) - spring.value(0.049 + 0.001)) / 0.001;
    EXPECT_NEAR(slopeAfter, slope, std::abs(slope) * 0.1);
    // A snap stands still at once.
    spring.snap(0.5);
    EXPECT_FALSE(spring.isMoving(0.06));
    EXPECT_EQ(spring.value(0.06), 0.5);
}

// The rows follow base x min(scaled / 46, 1.2). For base 48, a scaled size of 69 gives a factor of
// 1.5, which is cut to 1.2 and so 57.6, while 23 gives 0.5 and so 24.
TEST(PaperHeroNumberTest, NumberSizeFollowsTheScaledMetricCappedAtAFifth) {
    struct Row {
        double base, scaled, expected;
    };
    const Row rows[] = {
        {48, 46, 48},      // the default text size (always, on this desktop)
        {48, 69, 57.6},    // larger text: capped at 1.2 x base, not 72
        {48, 23, 24},      // smaller text: no lower bound
        {30, 50, 30 * 50.0 / 46},
    };
    for (const Row& row : rows) {
        EXPECT_NEAR(PaperHeroNumberMetrics::numberPointSize(row.base, row.scaled), row.expected, 1e-9);
    }
    // Leaving out the scaled size has to mean the default text size, a factor of exactly 1.
    EXPECT_EQ(PaperHeroNumberMetrics::numberPointSize(48), 48);
    EXPECT_EQ(PaperHeroNumberMetrics::denominatorFont(48).pixelSize, 24);
    EXPECT_TRUE(PaperHeroNumberMetrics::valueFont(48).monospacedDigits);
    EXPECT_EQ(PaperHeroNumberMetrics::valueFont(48).trackingPx, -1.2);
}

TEST(PaperPhotoWindowTest, CircleUpToEightyThenRoundedSquare) {
    struct Row {
        double side, radius, pet;
    };
    // The radius is half the side up to 40 and stays there: side 80 is still a full circle, side
    // 120 a rounded square. The pet takes 0.78 of the side, so 60 gives 46.8. A side of 0 must
    // give zeros.
    const Row rows[] = {{60, 30, 46.8}, {80, 40, 62.4}, {120, 40, 93.6}, {0, 0, 0}};
    for (const Row& row : rows) {
        EXPECT_DOUBLE_EQ(PaperPhotoWindowMetrics::cornerRadius(row.side), row.radius) << row.side;
        EXPECT_NEAR(PaperPhotoWindowMetrics::petSide(row.side), row.pet, 1e-9) << row.side;
    }
}

TEST(PaperSwitchMetricsTest, KnobTouchesNeitherEnd) {
    EXPECT_EQ(PaperSwitchMetrics::knobX(0), 3);
    // The knob keeps the same inset of 3 at both ends: its position when on, plus its own width,
    // plus 3, has to use up the track exactly.
    EXPECT_EQ(PaperSwitchMetrics::knobX(1) + PaperSwitchMetrics::kKnobSide + 3, PaperSwitchMetrics::kTrackWidth);
}

TEST(PaperFittingTextScaleTest, ShrinksOnlyAsFarAsNeededThenStopsAtTheFloor) {
    // Fits at once: full size, measured once.
    int calls = 0;
    // The callback reports how many lines the text takes at a given scale; the next arguments are
    // the most lines allowed and the smallest scale. Measuring is the costly part, so text that
    // fits straight away must not be measured twice.
    EXPECT_EQ(paperFittingTextScale([&](double) { ++calls; return 2; }, 2, 0.8), 1.0);
    EXPECT_EQ(calls, 1);
    // Three lines at full size, two from 0.9 down.
    EXPECT_NEAR(paperFittingTextScale([](double s) { return s > 0.9 + 1e-9 ? 3 : 2; }, 2, 0.8), 0.9, 1e-9);
    // Never fits: the floor (the caller truncates there), never below it.
    double smallest = 1;
    // The floor comes back even though the text still takes five lines there. The callback records
    // the scales it is asked for, so a search that probes below the floor fails as well.
    EXPECT_EQ(paperFittingTextScale([&](double s) { smallest = std::min(smallest, s); return 5; }, 2, 0.85), 0.85);
    EXPECT_GE(smallest, 0.85);
}

TEST(PaperFormatTest, SpokenNamesFillTheirSlots) {
    EXPECT_EQ(paperSlipAccessibleName("77", "该喝水了"), "77 说：该喝水了");
    EXPECT_EQ(paperPhotoWindowAccessibleName(), "77 在米色纸窗里");
    EXPECT_EQ(paperSlipCloseAccessibleName(), "收起提示");
}

TEST(PaperSymbolsTest, EveryNameOnceEachWithOneSource) {
    std::set<std::string_view> names;
    for (const PaperSymbolEntry& entry : paperSymbolTable()) {
        EXPECT_TRUE(names.insert(entry.name).second) << entry.name;
        // Demands exactly one source for an entry, an icon file or an own glyph. With an empty
        // file name the left side is true, so the right side must be false, meaning a glyph is
        // there; with a file name it is the other way round. Both or neither fails.
        EXPECT_NE(entry.iconFile.empty(), !entry.ownGlyph.has_value()) << entry.name;
        EXPECT_EQ(paperSymbol(entry.name), entry);
    }
    EXPECT_EQ(paperSymbol("xmark")->iconFile, "x-lg");
    EXPECT_EQ(paperSymbol("pawprint.fill")->ownGlyph, PaperOwnGlyph::pawPrint);
    EXPECT_EQ(paperSymbol("no.such.symbol"), std::nullopt);
}

// Every symbol name the windows' code hands the kit, read from the sources where they are
// written: the kit's drawing and row calls, fields and setters named for a symbol or icon,
// the rows of tables whose rows carry a symbol, and what a function named for a symbol
// returns. Name -> first place it is written.
std::map<std::string, std::string> paperSymbolNamesInSources(const std::filesystem::path& src) {
    // Group 1 of each pattern is the symbol name, which the loop below relies on. The raw strings
    // need the "re" delimiter because the patterns themselves contain a parenthesis followed by a
    // quote, which would end a plain raw string.
    static const std::regex direct[] = {
        std::regex(R"re(drawPaperSymbol\([^,]+,\s*"([^"]+)")re"),
        std::regex(R"re(MacCalmRow\(\s*"([^"]+)")re"),
        std::regex(R"re(MacRoundButton\(\s*"([^"]+)")re"),
        std::regex(R"re(MacInkButton\(.*std::string\("([^"]+)"\))re"),
        std::regex(R"re((?:[Ss]ymbol|[Ii]con|picture\.name)\w*\s*=\s*"([^"]+)")re"),
        std::regex(R"re((?:[Ss]ymbol|[Ii]con|RoundStyle)\w*\s*\(\s*"([^"]+)")re"),
    };
    // These match quoted lower-case words with dots at the start of a table row, such as
    // {"sofa.fill", and so would also catch rows that have nothing to do with symbols. That is why
    // they run only on files where a symbol member was found.
    static const std::regex tableRows[] = {
        std::regex(R"re(\{\s*"([a-z][a-z0-9]*(?:\.[a-z0-9]+)*)",)re"),
        std::regex(R"re(^\s*"([a-z][a-z0-9]*(?:\.[a-z0-9]+)*)",\s*localized\()re"),
    };
    // Matches a signature that starts in the first column and ends with its opening brace on the
    // same line. An indented or wrapped signature does not count.
    static const std::regex symbolFunction(R"re(^\S.*\b\w*Symbol\w*\s*\(.*\)\s*(const\s*)?\{\s*$)re");
    static const std::regex returned(R"re(return\s+(?:std::string\()?"([^"]+)")re");
    // Cheap tests first: the regular expressions run only on lines that can match them.
    static constexpr std::string_view directHints[] = {"drawPaperSymbol", "MacCalmRow", "MacRoundButton", "MacInkButton",
                                                       "ymbol", "con", "picture.name", "RoundStyle"};
    const auto read = [](const std::filesystem::path& file) {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    // A row type with a symbol or icon name member.
    const auto declaresSymbolMember = [](const std::string& text) {
        for (const std::string_view member : {"std::string symbol", "std::string icon"}) {
            for (std::size_t at = text.find(member); at != std::string::npos; at = text.find(member, at + 1)) {
                // The character after the match decides: "std::string symbol;" counts,
                // "std::string symbolName" is a longer name and is passed over. A match at the
                // very end of the text is treated as if a semicolon followed.
                const char next = at + member.size() < text.size() ? text[at + member.size()] : ';';
                // The cast matters because isalnum is undefined for negative values, which bytes
                // of non-ASCII text can be where char is signed.
                if (!std::isalnum(static_cast<unsigned char>(next)) && next != '_') return true;
            }
        }
        return false;
    };
    std::map<std::string, std::string> names;
    // The folders of the windows (the den, tray, onboarding, fish pages, stretch, festivals,
    // updater) and the app that wires them.
    for (const char* folder : {"den", "menubar", "fish/view", "onboarding", "presence/view", "stretch", "festivals",
                               "updater", "app"}) {
        // Iterating over a folder that does not exist would throw, so it is passed over.
        if (!std::filesystem::exists(src / folder)) continue;
        for (const auto& item : std::filesystem::recursive_directory_iterator(src / folder)) {
            const std::filesystem::path& file = item.path();
            if (file.extension() != ".cpp" && file.extension() != ".hpp") continue;
            const std::string text = read(file);
            bool rowsCarrySymbols = declaresSymbolMember(text);
            std::filesystem::path twin = file;
            twin.replace_extension(file.extension() == ".cpp" ? ".hpp" : ".cpp");
            // A row type is often declared in the header while its table stands in the source
            // file, or the reverse, so the file of the same name with the other extension is asked
            // too.
            if (!rowsCarrySymbols && std::filesystem::exists(twin)) rowsCarrySymbols = declaresSymbolMember(read(twin));
            std::istringstream lines(text);
            std::string line;
            bool inSymbolFunction = false;
            for (int number = 1; std::getline(lines, line); ++number) {
                // The function state is updated before the quote check below, because signatures
                // and closing braces usually hold no quote. A brace in the first column ends the
                // function; indented ones belong to blocks inside it.
                if (line.starts_with("}")) {
                    inSymbolFunction = false;
                } else if (line.find("Symbol") != std::string::npos && line.find('{') != std::string::npos &&
                           std::regex_search(line, symbolFunction)) {
                    inSymbolFunction = true;
                }
                if (line.find('"') == std::string::npos) continue;
                std::vector<const std::regex*> patterns;
                // The hints must cover the direct patterns: one whose lines contain no hint would
                // never run. "ymbol" and "con" leave off the first letter to take in both
                // spellings.
                if (std::ranges::any_of(directHints, [&](std::string_view h) { return line.find(h) != std::string::npos; })) {
                    for (const std::regex& r : direct) patterns.push_back(&r);
                }
                if (rowsCarrySymbols && line.find("\",") != std::string::npos) {
                    for (const std::regex& r : tableRows) patterns.push_back(&r);
                }
                if (inSymbolFunction && line.find("return") != std::string::npos) patterns.push_back(&returned);
                for (const std::regex* pattern : patterns) {
                    // One line can hold several names, for example two table rows side by side, so
                    // it is searched to its end.
                    for (std::sregex_iterator m(line.begin(), line.end(), *pattern), end; m != end; ++m) {
                        // try_emplace keeps the place found first and ignores later ones. The
                        // place serves the failure message only.
                        names.try_emplace((*m)[1].str(), file.lexically_relative(src).string() + ":" +
                                                             std::to_string(number));
                    }
                }
            }
        }
    }
    return names;
}

TEST(PaperSymbolsTest, EverySymbolNameTheWindowsPassIsInTheTable) {
    const std::map<std::string, std::string> names = paperSymbolNamesInSources(LUMARO_SOURCE_DIR);
    // The reading finds names of every kind of place (so a reading that finds nothing fails).
    for (const char* known : {"keyboard", "chevron.left", "figure.stand", "sofa.fill", "minus.circle", "qrcode",
                              "macwindow.on.rectangle", "wand.and.rays", "dock.rectangle", "trash", "plus"}) {
        EXPECT_TRUE(names.contains(known)) << known;
    }
    // A lower bound on the whole harvest catches a pattern that quietly stops matching while the
    // few known names above are still found.
    EXPECT_GT(names.size(), 40u);
    for (const auto& [name, where] : names) {
        EXPECT_TRUE(paperSymbol(name).has_value()) << '"' << name << "\" at " << where << " draws no icon";
    }
}

TEST(PaperFeedbackCallbacksTest, EachKindReachesItsOwnFunctionAndEmptyOnesAreSkipped) {
    int presses = 0;
    int taps = 0;
    PaperFeedbackCallbacks both([&] { ++presses; }, [&] { ++taps; });
    both.pressAlignment();
    both.switchTapped();
    both.switchTapped();
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(taps, 2);
    // Calling an empty std::function throws, so this part passes only if both calls check for a
    // function first.
    PaperFeedbackCallbacks none({}, {});
    none.pressAlignment();
    none.switchTapped();
}

}  // namespace
}  // namespace nappaw
