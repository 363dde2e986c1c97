// The erase row offscreen: its texts per mode and per phase, and the real
// critical box run modally (Escape cancels, the destructive button erases
// once).
#include <gtest/gtest.h>

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "den/settings/erase/view/MacAccountDeletionRowView.hpp"
#include "den/settings/erase/EraseFakes.hpp"
#include "paper/view/MacCalmRow.hpp"
#include "paper/view/MacKitButtons.hpp"
#include "support/QtWidgetTesting.hpp"

namespace nappaw {
namespace {

// Shows the erase row offscreen over a fake store and presses its button, once with an injected
// question that records the alert and once with the real modal box. Since a modal box blocks the
// click that opened it, the reaction to it is scheduled beforehand by whenAlertShows, which acts
// from inside the box's event loop. The store's answers are given by hand, so the tests can read
// the row while idle, busy and finished.
std::string text(const QLabel* label) { return label->text().toStdString(); }

// Runs `act` on the modal box once the modal loop shows it (checked on each
// turn of the event loop, never by waiting a set time).
void whenAlertShows(std::function<void(QMessageBox&)> act) {
    // On the heap and without a parent, because it has to outlive this call and go on ticking in
    // the modal loop that starts later. It disposes of itself once the box was found.
    auto* poll = new QTimer;
    poll->setInterval(0);
    QObject::connect(poll, &QTimer::timeout, [poll, act = std::move(act)] {
        // The cast gives null both when no modal widget is up and when it is not a message box;
        // either way the next turn tries again.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) return;
        // Stopped before `act` runs, so a further turn of the event loop cannot act on the box
        // twice. deleteLater() is used because the timer is still emitting its own signal here.
        poll->stop();
        poll->deleteLater();
        act(*box);
    });
    poll->start();
}

// Mind the order: signer comes before account here, the reverse of ModeCase in the model's tests.
struct RowCase {
    const char* name;
    bool signer;
    bool account;
    const char* title;
    const char* message;
};

class DeletionRowModeTest : public ::testing::TestWithParam<RowCase> {};

TEST_P(DeletionRowModeTest, RowAndAlertReadByMode) {
    const RowCase& c = GetParam();
    EraseDenState den;
    FakeErasePresence presence;
    presence.signer = c.signer;
    presence.account = c.account;
    std::vector<MacAccountDeletionAlert> asked;
    // The injected question stands in for the modal box. It notes the alert and returns false,
    // which counts as a cancel, so the click comes straight back and no erase is started.
    MacAccountDeletionRowView view(presence, den.state, {}, [&](const MacAccountDeletionAlert& alert, QWidget*) {
        asked.push_back(alert);
        return false;
    });
    view.resize(520, view.sizeHint().height());
    view.show();

    EXPECT_EQ(text(view.row()->titleLabel()), c.title);
    EXPECT_TRUE(view.row()->isDestructive());
    EXPECT_EQ(view.row()->icon(), "trash");
    EXPECT_EQ(view.button()->title(), "删除…");
    EXPECT_TRUE(view.button()->isDestructive());

    test::clickMiddle(*view.button());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].message, c.message);
    // The flag is raised while the question is asked and must be down again once it was answered.
    EXPECT_FALSE(den.state.showDeleteAccountAlert.value());
    EXPECT_TRUE(presence.pending.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Modes, DeletionRowModeTest,
    ::testing::Values(RowCase{"account", true, true, "删除账号与云端数据", "确定删除账号与云端数据？"},
                      RowCase{"deviceKey", true, false, "断开连接并清空本机数据", "确定断开连接并清空本机数据？"},
                      RowCase{"local", false, false, "重置本机记录", "确定重置本机记录？"}),
    [](const auto& info) { return std::string(info.param.name); });

class DeletionRowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // No question is passed, so a press here opens the real modal box, and a test that clicks
        // the button must schedule whenAlertShows first.
        view = std::make_unique<MacAccountDeletionRowView>(presence, den.state, PaperEnvironment{});
        view->resize(520, view->sizeHint().height());
        view->show();
    }

    EraseDenState den;
    FakeErasePresence presence;
    // Declared last so that it is destroyed before the den state and the store it was built over.
    std::unique_ptr<MacAccountDeletionRowView> view;
};

TEST_F(DeletionRowTest, TheRowFollowsTheStoresSigners) {
    EXPECT_EQ(text(view->row()->titleLabel()), "重置本机记录");
    // The arguments are account, then signer, so the mode goes from local to device key. The
    // titles must change on the existing row, without building a new one.
    presence.setMode(false, true);
    EXPECT_EQ(text(view->row()->titleLabel()), "断开连接并清空本机数据");
    EXPECT_EQ(text(view->row()->subtitleLabel()), "清空这台电脑的连接钥匙与本地记录（云端账号保留在 iPhone 上）。");
}

TEST_F(DeletionRowTest, TheBoxIsCriticalWithCancelFirstAndOnEscape) {
    // The box is built but not run, so its contents can be read without a modal loop.
    const auto box = makeMacAccountDeletionAlertBox(view->deletion().alert(), view.get());
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    EXPECT_EQ(box->text().toStdString(), "确定重置本机记录？");
    EXPECT_EQ(box->informativeText().toStdString(), "本机缓存的小鱼干快照与今日计数将被清空。");
    const QList<QAbstractButton*> buttons = box->buttons();
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons[0]->text().toStdString(), "取消");
    EXPECT_EQ(buttons[1]->text().toStdString(), "确认删除");
    // Cancel answers both Escape and Enter, so a stray key press cannot erase anything.
    EXPECT_EQ(box->escapeButton(), buttons[0]);
    EXPECT_EQ(box->defaultButton(), buttons[0]);
    EXPECT_EQ(box->buttonRole(buttons[1]), QMessageBox::DestructiveRole);
}

TEST_F(DeletionRowTest, EscapeInTheModalBoxChangesNothing) {
    den.state.accountDeleteMessage.set("删除未完成，请检查网络后再试。");
    bool flagWhileUp = false;
    whenAlertShows([&](QMessageBox& box) {
        // Read while the box is up, because by the time the click returns the flag is already
        // down.
        flagWhileUp = den.state.showDeleteAccountAlert.value();
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // sendEvent() delivers the key straight to the box, so the test does not depend on which
        // window has the focus offscreen.
        QApplication::sendEvent(&box, &escape);
    });
    test::clickMiddle(*view->button());

    EXPECT_TRUE(flagWhileUp);
    EXPECT_FALSE(den.state.showDeleteAccountAlert.value());
    EXPECT_TRUE(presence.pending.empty());
    EXPECT_TRUE(view->button()->isEnabled());
    EXPECT_EQ(text(view->row()->subtitleLabel()), "删除未完成，请检查网络后再试。");
}

TEST_F(DeletionRowTest, ConfirmingErasesOnceAndShowsTheOutcome) {
    whenAlertShows([](QMessageBox& box) {
        // The button is found by its text and not by its position, so the order of the buttons
        // does not matter to this test.
        for (QAbstractButton* button : box.buttons()) {
            if (button->text() == QStringLiteral("确认删除")) button->click();
        }
    });
    test::clickMiddle(*view->button());
    ASSERT_EQ(presence.pending.size(), 1u);

    // Busy: "处理中…", disabled, and a press asks nothing.
    EXPECT_EQ(view->button()->title(), "处理中…");
    EXPECT_FALSE(view->button()->isEnabled());
    // Called directly because a click on a disabled button would do nothing anyway. This checks
    // the row's own refusal, with no box opening to block the test.
    view->requestDeletion();
    EXPECT_EQ(presence.pending.size(), 1u);
    EXPECT_EQ(text(view->row()->subtitleLabel()), "清空本机缓存的小鱼干快照与今日记录。");

    // The answer alone brings the row back: text, title and enabled state change without any call
    // on the view.
    presence.answer(false);
    EXPECT_EQ(text(view->row()->subtitleLabel()), "已清空账号与本机数据。");
    EXPECT_EQ(view->button()->title(), "删除…");
    EXPECT_TRUE(view->button()->isEnabled());
}

TEST_F(DeletionRowTest, ARowClosedDuringTheAlertLeavesItClosedAndErasesNothing) {
    // Captured by reference and filled in later, because the question has to be passed to the
    // constructor before the view's address is known.
    MacAccountDeletionRowView* raw = nullptr;
    auto closing = std::make_unique<MacAccountDeletionRowView>(presence, den.state, PaperEnvironment{},
                                                               [&](const MacAccountDeletionAlert&, QWidget*) {
                                                                   // The view is destroyed in the middle of its own
                                                                   // requestDeletion(), and the question then still
                                                                   // says yes. What runs after the question must not
                                                                   // touch the view, and must lower the flag without
                                                                   // erasing.
                                                                   delete raw;  // the page goes while the alert is up
                                                                   return true;
                                                               });
    // The view is given up by its unique_ptr, since the question deletes it; keeping both would
    // delete it twice.
    raw = closing.release();
    raw->requestDeletion();
    EXPECT_FALSE(den.state.showDeleteAccountAlert.value());
    EXPECT_TRUE(presence.pending.empty());
    // A later row can ask again.
    EXPECT_TRUE(view->deletion().beginConfirmation());
}

}  // namespace
}  // namespace nappaw
