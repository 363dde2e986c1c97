// On this desktop no headphone attitude exists: the reader starts nothing and reports no
// angles, however long it is wanted, so the stretch coaching leads instead of following.
#include <gtest/gtest.h>

#include "base/Defaults.hpp"
#include "linux/LinuxAttitudeSource.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "stretch/MacHeadMotion.hpp"

namespace nappaw {
namespace {

TEST(LinuxAttitudeSource, ReaderOverItStaysWithoutAngles) {
    ManualRunLoop loop;
    LinuxAttitudeSource source;
    MemoryDefaults defaults;
    EXPECT_FALSE(source.available());
    MacHeadMotion motion(loop, source, defaults);
    motion.start();
    loop.advance(12);
    EXPECT_FALSE(source.isActive());
    EXPECT_FALSE(motion.isLive());
    EXPECT_FALSE(motion.currentAngles());
    EXPECT_FALSE(motion.lastSampleAt());
    EXPECT_EQ(motion.calibration(), AirPodsCalibrationProfile::defaultProfile());
    motion.stop();
    EXPECT_EQ(loop.pendingTimers(), 0u);
}

}  // namespace
}  // namespace nappaw
