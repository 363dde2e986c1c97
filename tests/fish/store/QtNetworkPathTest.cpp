// The network path over Qt's network information: what counts as a usable path, and a
// desktop without a backend counting as connected.
#include <gtest/gtest.h>

#include <QNetworkInformation>

#include "linux/QtNetworkPath.hpp"
#include "support/LoopbackServer.hpp"

namespace nappaw {
namespace {

TEST(QtNetworkPathTest, OnlyDisconnectedIsUnsatisfied) {
    using R = QNetworkInformation::Reachability;
    struct Case {
        R reachability;
        bool satisfied;
    };
    const Case cases[] = {{R::Unknown, true}, {R::Disconnected, false}, {R::Local, true}, {R::Site, true},
                          {R::Online, true}};
    for (const auto& c : cases) {
        EXPECT_EQ(QtNetworkPath::satisfies(static_cast<int>(c.reachability)), c.satisfied)
            << static_cast<int>(c.reachability);
    }
}

TEST(QtNetworkPathTest, FollowsTheBackendOrCountsAsSatisfied) {
    testing::ensureQtApplication();
    QtNetworkPath path;
    if (!path.hasBackend()) {
        EXPECT_TRUE(path.isSatisfied());
        return;
    }
    const auto* info = QNetworkInformation::instance();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(path.isSatisfied(), QtNetworkPath::satisfies(static_cast<int>(info->reachability())));
}

}  // namespace
}  // namespace nappaw
