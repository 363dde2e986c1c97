// Every menu of the application tells the menu model when it opens and closes; other widgets
// showing and hiding tell nothing, and a removed filter tells nothing more.
#include <gtest/gtest.h>

#include <QMenu>
#include <QWidget>

#include <memory>
#include <string>

#include "base/NotificationCenter.hpp"
#include "menubar/MacMenuModel.hpp"
#include "menubar/icon/view/QtMenuTracking.hpp"

namespace nappaw::test {
namespace {

TEST(MenuTracking, AMenuShownAndHiddenPostsBeginThenEnd) {
    NotificationCenter notifications;
    std::string seen;
    const auto begin = notifications.observe(std::string(MacMenuModel::kMenuDidBeginTracking),
                                             [&] { seen += "b"; });
    const auto end = notifications.observe(std::string(MacMenuModel::kMenuDidEndTracking),
                                           [&] { seen += "e"; });
    auto tracking = std::make_unique<QtMenuTracking>(notifications);

    QWidget plain;
    plain.show();
    plain.hide();
    QMenu menu;
    menu.addAction(QStringLiteral("一项"));
    menu.popup(QPoint(10, 10));
    menu.hide();
    EXPECT_EQ(seen, "be");

    tracking.reset();
    menu.popup(QPoint(10, 10));
    menu.hide();
    EXPECT_EQ(seen, "be");
}

}  // namespace
}  // namespace nappaw::test
