// Without a status-notifier host on the bus and without a system-tray manager on the
// display, the tray icon says it is unavailable and showing it does nothing.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "linux/QtStatusItem.hpp"
#include "linux/tray/TraySession.hpp"

namespace nappaw {
namespace {

TEST(TrayNoHost, ReportsUnavailable) {
    ASSERT_FALSE(tray_testing::busAddress().empty());
    QtStatusItem item;
    EXPECT_FALSE(item.available());
    EXPECT_NE(item.unavailableReason().find("no tray"), std::string::npos);
    item.setToolTip("● 团子");
    item.setVisible(true);
    QCoreApplication::processEvents();
    EXPECT_FALSE(item.iconGeometry().has_value());
}

}  // namespace
}  // namespace nappaw
