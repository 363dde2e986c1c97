/*
 * Runs the key-value suites, in memory and file-backed, through typed reads and writes, nesting
 * limits and change notices, and puts the file-backed one in front of damaged, blocked and
 * unreadable files. The exercise helpers hold the steps both kinds must pass alike, so a rule
 * added there is checked on each. The file tests write raw bytes to disk, open a suite on them,
 * then look both at what the suite answers and at what lies in the folder afterwards. Persistence
 * is checked through a second suite object on the same path, since the first could answer from
 * what it holds in memory.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/Defaults.hpp"
#include "base/JsonRead.hpp"
#include "base/Log.hpp"
#include "support/NestedJson.hpp"

using namespace nappaw;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Gives each test a folder of its own and deletes it at the end. Declare it before any suite that
// writes there, so that the suite is destroyed first and the folder last.
class TempFolder {
public:
    TempFolder() {
        path_ = fs::temp_directory_path() /
                ("lumaro-defaults-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
        // Process ids are reused, so a run that ended without its destructors may have left a
        // folder of this very name.
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempFolder() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

private:
    static inline int counter_ = 0;
    fs::path path_;
};

// A file that cannot be opened reads as an empty string, so comparing with known non-empty text
// also proves that the file is there.
std::string readFile(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces whatever the file held. The stream closes on return, so the whole text is on disk
// before a suite opens it.
void writeFile(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

// Leaves exactly four keys behind: five are set at the top, the skin key is removed again, and so
// is the scratch key "far". The reopening test counts on that number.
void exerciseTypedRoundTrip(Defaults& d) {
    d.setBool("mac.playground.passThroughMode.v1", true);
    d.setNumber("mac.furniture.normalizedX.v1", 0.25);
    d.setString("character.currentSkin.v1", "builtin.77art");
    // The value needs more than 32 bits and ends in 456 ms, so narrowing it or rounding it to
    // whole seconds would show in the read below.
    d.setDateMillis("mac.reminder.pausedUntil.v1", 1'765'000'123'456);
    d.setRecord("remind.settings.v1", json{{"enabled", true}, {"intervalMinutes", 45}});

    EXPECT_EQ(d.boolValue("mac.playground.passThroughMode.v1"), true);
    EXPECT_EQ(d.number("mac.furniture.normalizedX.v1"), 0.25);
    EXPECT_EQ(d.string("character.currentSkin.v1"), "builtin.77art");
    EXPECT_EQ(d.dateMillis("mac.reminder.pausedUntil.v1"), 1'765'000'123'456);
    ASSERT_TRUE(d.record("remind.settings.v1"));
    EXPECT_EQ((*d.record("remind.settings.v1"))["intervalMinutes"], 45);

    // Reads of another kind are absent, not coerced.
    EXPECT_EQ(d.boolValue("character.currentSkin.v1"), std::nullopt);
    EXPECT_EQ(d.string("mac.furniture.normalizedX.v1"), std::nullopt);
    // 0.25 is a number but not a whole one, so it has no integer reading and is not cut down to 0.
    EXPECT_EQ(d.integer("mac.furniture.normalizedX.v1"), std::nullopt);
    EXPECT_TRUE(d.boolOr("missing", true));

    // Whole floats are integers only inside the exact range; far outside 64 bits they are
    // absent, never converted.
    for (const double far : {-1e19, 1e19, 1e300, -9.0e15}) {
        // -9.0e15 is the telling case: it fits easily in 64 bits and even lies within 2^53 of
        // zero, yet it must be absent. The accepted range for whole floats is therefore narrower
        // than either limit.
        d.setNumber("far", far);
        EXPECT_EQ(d.integer("far"), std::nullopt) << far;
    }
    d.setNumber("far", 4096.0);
    EXPECT_EQ(d.integer("far"), 4096);
    // An unsigned number one past the signed range is absent, never wrapped negative.
    d.setRecord("far", json(std::uint64_t{9223372036854775808ULL}));
    EXPECT_EQ(d.integer("far"), std::nullopt);
    // This is 2^63 - 1, the largest value that fits. Going through a double would round it up to
    // 2^63, so the check has to compare integers.
    d.setRecord("far", json(std::uint64_t{9223372036854775807ULL}));
    EXPECT_EQ(d.integer("far"), std::int64_t{9223372036854775807LL});
    d.remove("far");

    d.remove("character.currentSkin.v1");
    EXPECT_FALSE(d.contains("character.currentSkin.v1"));
}

using nappaw::testing::nestedArrays;

// Matches by prefix because the text after ".corrupt-" may vary. The file itself lacks that ending
// and is not counted.
int asideCopies(const fs::path& folder, const fs::path& file) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().starts_with(file.filename().string() + ".corrupt-")) ++count;
    return count;
}

// A caller's value nested past the bound is refused: the key keeps what it had, and the
// suite (and its file) stays writable.
void exerciseDeepValues(Defaults& d) {
    // Seeds a key with a small value, so that a refusal can be seen to keep old data as well as to
    // create nothing new.
    d.setRecord("deep.v1", json{{"kept", true}});
    const struct {
        const char* name;
        int levels;
        bool stored;
    } cases[] = {
        {"at the limit", Defaults::kMaxValueDepth, true},
        {"one past the limit", Defaults::kMaxValueDepth + 1, false},
        {"a hundred thousand levels", 100000, false},
    };
    for (const auto& c : cases) {
        const std::string key = std::string("deep.") + c.name;
        // First a key that does not exist yet: a refused value must not leave it behind, not even
        // empty.
        d.setRecord(key, nestedArrays(c.levels));
        EXPECT_EQ(d.contains(key), c.stored) << c.name;
        d.setRecord("deep.v1", nestedArrays(c.levels));
        if (c.stored) {
            ASSERT_TRUE(d.record("deep.v1")) << c.name;
            EXPECT_TRUE(jsonValueNestsWithin(*d.record("deep.v1"), c.levels)) << c.name;
            // Puts the small value back, so the refused cases that follow have it to preserve and
            // the file test finds it at the end.
            d.setRecord("deep.v1", json{{"kept", true}});
        } else {
            EXPECT_EQ(*d.record("deep.v1"), (json{{"kept", true}})) << c.name;
        }
        // An ordinary write straight after each attempt shows that a refusal leaves the suite
        // usable.
        d.setBool("after." + key, true);
        EXPECT_EQ(d.boolValue("after." + key), true) << c.name;
    }
}

}  // namespace

TEST(Defaults, MemorySuiteRoundTrip) {
    MemoryDefaults d;
    exerciseTypedRoundTrip(d);
}

TEST(Defaults, FileSuiteRoundTripSurvivesReopening) {
    TempFolder tmp;
    {
        auto d = openDefaultsSuite("standard", tmp.path());
        ASSERT_TRUE(d);
        exerciseTypedRoundTrip(*d);
    }
    // The first suite is gone by now, so these values can only come from the file.
    auto reopened = openDefaultsSuite("standard", tmp.path());
    EXPECT_EQ(reopened->boolValue("mac.playground.passThroughMode.v1"), true);
    EXPECT_EQ(reopened->dateMillis("mac.reminder.pausedUntil.v1"), 1'765'000'123'456);
    EXPECT_FALSE(reopened->contains("character.currentSkin.v1"));
    EXPECT_EQ(reopened->keys().size(), 4u);
}

// A suite's name becomes a file name inside the folder, so empty names, dot names and names with a
// separator yield no suite. A dot inside a name, as in "group.lumaro", is allowed.
TEST(Defaults, SuiteNamesCannotLeaveTheFolder) {
    TempFolder tmp;
    for (const char* bad : {"", "..", ".", "../escape", "a/b"})
        EXPECT_EQ(openDefaultsSuite(bad, tmp.path()), nullptr) << bad;
    EXPECT_NE(openDefaultsSuite("group.lumaro", tmp.path()), nullptr);
}

TEST(Defaults, CrashMidWriteLeavesTheOldFileIntact) {
    TempFolder tmp;
    const fs::path file = tmp.path() / "standard.json";
    {
        FileDefaults d(file);
        d.setString("k", "old");
    }
    const std::string before = readFile(file);

    // A process that died while writing leaves only a partial temporary file behind.
    writeFile(file.string() + ".tmp", "{\"k\": \"ne");
    {
        FileDefaults d(file);
        EXPECT_EQ(d.string("k"), "old");
    }
    EXPECT_EQ(readFile(file), before);

    // A write that cannot complete (here the temporary path cannot be opened) keeps the
    // old file and says so.
    fs::remove(file.string() + ".tmp");
    // A folder in the temporary file's place makes opening it for writing fail even for root,
    // which removing write permission would not.
    fs::create_directory(file.string() + ".tmp");
    {
        FileDefaults d(file);
        d.setString("k", "new");
        EXPECT_FALSE(d.lastWriteSucceeded());
    }
    EXPECT_EQ(readFile(file), before);
    fs::remove(file.string() + ".tmp");
    {
        FileDefaults d(file);
        d.setString("k", "new");
        EXPECT_TRUE(d.lastWriteSucceeded());
    }
    // A new object reads the file, so the value must have reached the real name and not just the
    // temporary one.
    EXPECT_EQ(FileDefaults(file).string("k"), "new");
}

TEST(Defaults, CorruptFileIsKeptAsideReportedOnceAndSuiteStartsEmpty) {
    TempFolder tmp;
    std::vector<std::string> lines;
    // The sink refers to the local list, so it has to be cleared before the list goes out of
    // scope.
    setLogSink([&](std::string_view, std::string_view line) { lines.emplace_back(line); });

    // The last two are valid JSON but not objects. A suite needs an object at the top, so they
    // count as broken too.
    const char* broken[] = {"{not json", "[1, 2, 3]", "\"text\""};
    int index = 0;
    for (const char* content : broken) {
        const fs::path file = tmp.path() / ("suite" + std::to_string(index++) + ".json");
        writeFile(file, content);
        FileDefaults d(file);
        EXPECT_TRUE(d.keys().empty()) << content;

        int asideCount = 0;
        for (const auto& entry : fs::directory_iterator(tmp.path())) {
            const auto name = entry.path().filename().string();
            if (name.rfind(file.filename().string() + ".corrupt-", 0) == 0) {
                ++asideCount;
                EXPECT_EQ(readFile(entry.path()), content) << "the broken file is kept as it was";
            }
        }
        EXPECT_EQ(asideCount, 1) << content;

        d.setBool("fresh", true);  // writing afterwards never touches the kept copy
        // The first suite is still open here, so the setter itself must have written the file,
        // without waiting for the destructor.
        EXPECT_EQ(FileDefaults(file).boolValue("fresh"), true);
    }
    // Corrupting the same file again is not reported a second time.
    const fs::path again = tmp.path() / "suite0.json";
    writeFile(again, "garbage");
    FileDefaults d(again);
    setLogSink({});
    // Four corruptions, three reports: one for each of the three files, and none for the second
    // time suite0.json is broken.
    EXPECT_EQ(lines.size(), 3u);
}

// A file that could not be read is not a broken file: it stays where it is, and the suite
// writes nothing over it until a read works again.
TEST(Defaults, AFileThatCannotBeReadStaysInPlaceAndKeepsItsValues) {
    TempFolder tmp;
    std::vector<std::string> lines;
    setLogSink([&](std::string_view, std::string_view line) { lines.emplace_back(line); });

    // Out of file descriptors while the suite opens.
    const fs::path file = tmp.path() / "standard.json";
    const std::string stored = R"({"kept": true, "n": 3})";
    writeFile(file, stored);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    // open() hands out the lowest free descriptor. If it returns 5, then 0 to 4 are taken, and a
    // limit of 5 allows only numbers below 5, so the next open fails.
    const int next = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(next, 0);
    ::close(next);
    rlimit low = saved;
    // Only the soft limit drops. The hard limit stays, so the process may raise the soft one again
    // without privileges.
    low.rlim_cur = static_cast<rlim_t>(next);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    auto d = std::make_unique<FileDefaults>(file);
    // Restored before anything is checked, because listing the folder and reading the file need
    // descriptors themselves.
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_EQ(asideCopies(tmp.path(), file), 0);
    EXPECT_EQ(readFile(file), stored);
    // Descriptors again: the next write reads the file first and keeps what it held.
    d->setBool("fresh", true);
    const FileDefaults reopened(file);
    EXPECT_EQ(reopened.boolValue("kept"), true);
    EXPECT_EQ(reopened.integer("n"), 3);
    EXPECT_EQ(reopened.boolValue("fresh"), true);

    // A read that fails (the name is a folder): nothing moved, nothing written over it.
    const fs::path folder = tmp.path() / "group.json";
    // On Linux a folder can be opened for reading and only the read fails, which is a different
    // failure from running out of descriptors.
    fs::create_directory(folder);
    FileDefaults unreadable(folder);
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(asideCopies(tmp.path(), folder), 0);
    unreadable.setBool("fresh", true);
    EXPECT_FALSE(unreadable.lastWriteSucceeded());
    EXPECT_TRUE(fs::is_directory(folder));
    setLogSink({});
}

TEST(Defaults, DeeplyNestedFileIsKeptAsideAndTheSuiteStaysWritable) {
    TempFolder tmp;
    // Built as plain text, so the test never has to hold or destroy a JSON value nested this deep.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const std::string deepObject = [] {
        std::string text;
        for (int i = 0; i < 100000; ++i) text += "{\"a\":";
        return text + "1" + std::string(100000, '}');
    }();
    // The file's own object counts as a level: kMaxJsonDepth arrays inside it make kMaxJsonDepth +
    // 1, the smallest depth that must be turned away.
    const struct {
        const char* name;
        std::string content;
    } cases[] = {
        {"deep arrays", "{\"k\": \"v\", \"settings.v1\": " + deep + "}"},
        {"deep objects", "{\"settings.v1\": " + deepObject + ", \"k\": \"v\"}"},
        {"one level past the bound", "{\"settings.v1\": " + nestedArrays(kMaxJsonDepth).dump() + "}"},
    };
    std::vector<std::string> lines;
    setLogSink([&](std::string_view, std::string_view line) { lines.emplace_back(line); });
    int index = 0;
    for (const auto& c : cases) {
        const fs::path file = tmp.path() / ("deep" + std::to_string(index++) + ".json");
        writeFile(file, c.content);
        {
            FileDefaults d(file);
            EXPECT_TRUE(d.keys().empty()) << c.name;
            EXPECT_EQ(asideCopies(tmp.path(), file), 1) << c.name;
            // The next write used to overflow the stack on the nested value.
            d.setString("k", "fresh");
            EXPECT_TRUE(d.lastWriteSucceeded()) << c.name;
        }
        EXPECT_EQ(FileDefaults(file).string("k"), "fresh") << c.name;
    }
    setLogSink({});
    // Stops the test on a wrong count, since the next line indexes into the list.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("nests too deeply"), std::string::npos) << lines[0];

    // A value one level shallower sits in the file's object at exactly the bound: it loads.
    const fs::path fits = tmp.path() / "fits.json";
    writeFile(fits, "{\"settings.v1\": " + nestedArrays(kMaxJsonDepth - 1).dump() + "}");
    EXPECT_TRUE(FileDefaults(fits).contains("settings.v1"));
    EXPECT_EQ(asideCopies(tmp.path(), fits), 0);
}

TEST(Defaults, ACallersDeeplyNestedValueIsRefusedByBothSuites) {
    MemoryDefaults memory;
    exerciseDeepValues(memory);

    TempFolder tmp;
    const fs::path file = tmp.path() / "standard.json";
    {
        FileDefaults d(file);
        exerciseDeepValues(d);
        EXPECT_TRUE(d.lastWriteSucceeded());
    }
    // What was stored reads back whole: the value at the bound and the refused key's old value.
    FileDefaults reopened(file);
    // A value at kMaxValueDepth gains a level from the file's object. If that passed the reader's
    // bound, the suite would write a file that it sets aside at the next opening, so the two
    // limits must be changed together.
    EXPECT_EQ(asideCopies(tmp.path(), file), 0);
    // These keys are put together from the case names in exerciseDeepValues, so renaming a case
    // there means changing them here.
    ASSERT_TRUE(reopened.record("deep.at the limit"));
    EXPECT_EQ(*reopened.record("deep.at the limit"), nestedArrays(Defaults::kMaxValueDepth));
    EXPECT_FALSE(reopened.contains("deep.one past the limit"));
    EXPECT_EQ(*reopened.record("deep.v1"), (json{{"kept", true}}));
    EXPECT_EQ(reopened.boolValue("after.deep.a hundred thousand levels"), true);
}

namespace {

// Each step on a suite, and the keys its observer must be told of.
void exerciseChangeObservers(Defaults& d, const std::string& suite) {
    // The observer writes into this list by reference, so the list is declared first and outlives
    // the subscription.
    std::vector<std::string> told;
    auto subscription = d.observeChanges([&told](std::string_view key) { told.emplace_back(key); });
    const struct {
        const char* step;
        std::function<void()> run;
        std::vector<std::string> expected;
    } cases[] = {
        {"a new key", [&] { d.setInteger("a", 1); }, {"a"}},
        {"the same value again", [&] { d.setInteger("a", 1); }, {}},
        {"another value", [&] { d.setInteger("a", 2); }, {"a"}},
        {"a refused value", [&] { d.setRecord("a", nestedArrays(Defaults::kMaxValueDepth + 1)); }, {}},
        {"a removed key", [&] { d.remove("a"); }, {"a"}},
        {"a key that is not there", [&] { d.remove("a"); }, {}},
    };
    // The order matters, as each step starts from the state the last one left. The refused value
    // keeps "a" at 2, which gives the removal something to remove, and the second removal then
    // finds nothing.
    for (const auto& c : cases) {
        told.clear();
        c.run();
        // Checked right after the step with no event loop run, so observers must be told before
        // the setter returns.
        EXPECT_EQ(told, c.expected) << suite << ": " << c.step;
    }
    // Dropping the handle is what ends the subscription. The key "b" is new, so its write would
    // have been reported otherwise.
    subscription.reset();
    told.clear();
    d.setInteger("b", 1);
    EXPECT_TRUE(told.empty()) << suite << ": after the subscription ended";
}

}  // namespace

// Each suite starts empty, which the first step needs for "a" to count as a new key.
TEST(Defaults, ObserversAreToldOfEachStoredChangeOnly) {
    MemoryDefaults memory;
    exerciseChangeObservers(memory, "memory");
    TempFolder tmp;
    FileDefaults file(tmp.path() / "standard.json");
    exerciseChangeObservers(file, "file");
}
