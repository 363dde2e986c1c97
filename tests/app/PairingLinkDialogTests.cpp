// The pairing link's question: its texts, "取消" as the default and Escape's button, and one
// answer however it closes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

#include <vector>

#include "app/PairingLinkDialog.hpp"
#include "support/QtWidgetTesting.hpp"

namespace nappaw::test {
namespace {

// Finds the question by scanning the top-level widgets for a visible message box with the expected
// object name. A box that is closed but not yet deleted is hidden and so doesn't count; null means
// no question is on screen.
QMessageBox* openQuestion() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible() &&
                                                       box->objectName() == QStringLiteral("pairingLinkQuestion"))
            return box;
    return nullptr;
}

// Delivers press and release straight to the widget, so neither keyboard focus nor an active
// window is needed. Both are sent before returning, so the widget must outlive its own handling of
// the press.
void sendKey(QWidget* to, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(to, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(to, &release);
}

TEST(PairingLinkDialog, AsksWithItsTextsAndCancelAsTheDefault) {
    std::vector<bool> answers;
    askAboutPairingLink([&](bool join) { answers.push_back(join); });
    QMessageBox* box = openQuestion();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("用配对链接加入账号？"));
    EXPECT_EQ(box->informativeText(),
              QStringLiteral("这条链接会让这台电脑加入另一台设备的账号，并换掉这台电脑现在的账号。只有你自己刚刚打开了它才继续。"));
    EXPECT_TRUE(box->isModal());
    auto* join = box->findChild<QPushButton*>(QStringLiteral("join"));
    auto* cancel = box->findChild<QPushButton*>(QStringLiteral("cancel"));
    // Stops here if either button is missing, since the lines below dereference both.
    ASSERT_TRUE(join && cancel);
    EXPECT_EQ(join->text(), QStringLiteral("加入"));
    EXPECT_EQ(cancel->text(), QStringLiteral("取消"));
    EXPECT_EQ(box->defaultButton(), cancel);
    EXPECT_EQ(box->escapeButton(), cancel);

    // Return presses the default: no join.
    sendKey(box, Qt::Key_Return);
    QApplication::processEvents();
    // Comparing the whole list checks the count too: no answer gives {} and a repeated one {false,
    // false}, and both fail.
    EXPECT_EQ(answers, std::vector<bool>{false});
    // The test runs no event loop of its own, so pending deferred deletions are delivered
    // explicitly.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(openQuestion(), nullptr);
}

TEST(PairingLinkDialog, EscapeCancelsAndJoinJoinsEachAnsweredOnce) {
    // Both questions append to this one list by reference, so it has to outlive them.
    std::vector<bool> answers;
    askAboutPairingLink([&](bool join) { answers.push_back(join); });
    QMessageBox* box = openQuestion();
    ASSERT_NE(box, nullptr);
    sendKey(box, Qt::Key_Escape);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(answers, std::vector<bool>{false});

    askAboutPairingLink([&](bool join) { answers.push_back(join); });
    box = openQuestion();
    ASSERT_NE(box, nullptr);
    box->findChild<QPushButton*>(QStringLiteral("join"))->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The false is left from Escape and the true comes from the click. The extra parentheses keep
    // the macro from splitting its argument at the comma.
    EXPECT_EQ(answers, (std::vector<bool>{false, true}));
    EXPECT_EQ(openQuestion(), nullptr);
}

}  // namespace
}  // namespace nappaw::test
