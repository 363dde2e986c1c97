/*
 * Drives the log through appends on a clock moved by hand and compares which texts survive, then
 * lets an hour pass without an append to show that age alone removes nothing.
 */
#include <gtest/gtest.h>

#include "characters/PetMarkLog.hpp"
#include "platform/fake/ManualRunLoop.hpp"

using namespace nappaw;

TEST(PetMarkLog, KeepsTheLastMinuteAndPrunesOnlyOnAppend) {
    struct Case {
        std::vector<double> marksAt;
        std::vector<std::string> kept;
    };
    const Case cases[] = {
        {{0, 30, 59, 61}, {"30", "59", "61"}},
        {{0, 60}, {"0", "60"}},  // exactly a minute old stays
        {{0, 10, 200}, {"200"}},
    };
    for (const auto& c : cases) {
        ManualRunLoop loop(0, 1'000'000);
        PetMarkLog log(loop);
        double now = 0;
        for (double at : c.marksAt) {
            // The table holds absolute times, so the clock moves by the difference: 0, 30, 59, 61
            // advance it by 0, 30, 29 and 2.
            loop.advance(at - now);
            now = at;
            log.append(std::to_string(static_cast<int>(at)));
        }
        std::vector<std::string> texts;
        for (const auto& e : log.entries()) texts.push_back(e.text);
        EXPECT_EQ(texts, c.kept);
    }
    ManualRunLoop loop(0, 0);
    PetMarkLog log(loop);
    log.append("old");
    loop.advance(3600);
    EXPECT_EQ(log.entries().size(), 1u) << "no marks, no pruning";
}
