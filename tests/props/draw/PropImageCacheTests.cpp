// The picture check: answers from memory after the first load of a name (a missing picture
// included), looks for a prop's own file afresh each time, and stays whole when threads ask
// together.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "props/MacPropImageCache.hpp"

namespace nappaw {
namespace {

// A loader that knows a fixed set of names and counts its loads per name.
struct CountingLoader {
    std::mutex lock;
    std::map<std::string, int> loads;
    std::vector<std::string> present{"MacPropBox", "MacPropMat1"};

    MacPropImageCache::Loader loader() {
        return [this](std::string_view name) {
            std::lock_guard guard(lock);
            ++loads[std::string(name)];
            return std::find(present.begin(), present.end(), name) != present.end();
        };
    }
    int count(const std::string& name) {
        std::lock_guard guard(lock);
        return loads[name];
    }
};

class PropImageCacheTest : public ::testing::Test {
protected:
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("propdraw-cache-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                 "-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
};

TEST_F(PropImageCacheTest, EachNameIsLoadedOnceAndAMissingOneStaysMissing) {
    CountingLoader counting;
    MacPropImageCache cache(counting.loader());
    EXPECT_TRUE(cache.macPropImage("MacPropBox", std::nullopt));
    EXPECT_TRUE(cache.macPropImage("MacPropBox", std::nullopt));
    EXPECT_FALSE(cache.macPropImage("Unknown", std::nullopt));
    // Added later: still missing for this process.
    counting.present.push_back("Unknown");
    EXPECT_FALSE(cache.macPropImage("Unknown", std::nullopt));
    EXPECT_EQ(counting.count("MacPropBox"), 1);
    EXPECT_EQ(counting.count("Unknown"), 1);
}

TEST_F(PropImageCacheTest, AnEmptyCustomPathCountsAsNone) {
    CountingLoader counting;
    MacPropImageCache cache(counting.loader());
    EXPECT_TRUE(cache.macPropImage("MacPropBox", std::string()));
    EXPECT_FALSE(cache.macPropImage("Unknown", std::string()));
}

TEST_F(PropImageCacheTest, AnOwnPictureFileIsLookedForOnEveryCall) {
    CountingLoader counting;
    MacPropImageCache cache(counting.loader());
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "own.png").string();
    // The asset name plays no part while a custom path is given.
    EXPECT_FALSE(cache.macPropImage("MacPropBox", file));
    std::ofstream(file) << "x";
    EXPECT_TRUE(cache.macPropImage("MacPropBox", file));
    std::filesystem::remove(file);
    EXPECT_FALSE(cache.macPropImage("MacPropBox", file));
    EXPECT_EQ(counting.count("MacPropBox"), 0);
}

TEST_F(PropImageCacheTest, ThreadsThatMissTogetherAgreeAndTheCacheAnswersAfterwards) {
    // Both first callers are inside the loader at once: the lock is not held while loading.
    std::mutex lock;
    std::condition_variable arrived;
    int inside = 0;
    std::atomic<int> loads{0};
    MacPropImageCache cache([&](std::string_view name) {
        ++loads;
        std::unique_lock guard(lock);
        ++inside;
        arrived.notify_all();
        arrived.wait(guard, [&] { return inside >= 2; });
        return name == "MacPropBox";
    });
    bool first = false, second = false;
    std::thread a([&] { first = cache.macPropImage("MacPropBox", std::nullopt); });
    std::thread b([&] { second = cache.macPropImage("MacPropBox", std::nullopt); });
    a.join();
    b.join();
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
    EXPECT_EQ(loads.load(), 2);
    // From memory now, from many threads.
    std::vector<std::thread> readers;
    std::atomic<int> trues{0};
    for (int i = 0; i < 8; ++i) {
        readers.emplace_back([&] {
            for (int k = 0; k < 100; ++k) trues += cache.macPropImage("MacPropBox", std::nullopt) ? 1 : 0;
        });
    }
    for (auto& t : readers) t.join();
    EXPECT_EQ(trues.load(), 800);
    EXPECT_EQ(loads.load(), 2);
}

}  // namespace
}  // namespace nappaw
