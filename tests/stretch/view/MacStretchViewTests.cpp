// The stretch view over a real session: what each phase shows, the keys, the buttons, the
// goal flash, and the picture's place, read from the widgets and from the rendered pixels.
#include <QCoreApplication>
#include <QFontInfo>
#include <QImage>
#include <QAbstractButton>

#include <filesystem>
#include <memory>

#include "StretchViewFixture.hpp"
#include "base/Text.hpp"
#include "stretch/AirPodsStretchMove.hpp"
#include "stretch/MacHeadMotion.hpp"
#include "stretch/view/MacStretchView.hpp"
#include "stretch/view/MacStretchViewStyle.hpp"

namespace nappaw::test {
namespace {

using Phase = MacStretchSession::Phase;
using Follow = MacStretchSession::Follow;

QString q(const std::string& utf8) { return QString::fromStdString(utf8); }

// Drives one MacStretchView over the fixture's session. The close callback only counts, so the
// view outlives a "close" and a test can go on using it.
class StretchViewPhases : public StretchViewTest {
protected:
    void SetUp() override {
        StretchViewTest::SetUp();
        // The session is open before the view is built, so the first thing shown is the ready
        // phase.
        openSession();
        view = std::make_unique<MacStretchView>(*session, [this] { ++closes; }, MacStretchWindows::kHeroSizePt);
        view->show();
        settle();
    }
    // The view was given the session by reference, so it goes while the session still exists.
    void TearDown() override { view.reset(); }

    // The colour a person sees at a point of the view.
    QColor pixel(QPoint at) {
        // Grabbing paints the widget anew, so this checks the painting itself and not just what
        // the accessors report. The point is used as an image pixel, which equals a view point at
        // a device pixel ratio of 1.
        const QImage image = view->grab().toImage();
        return image.pixelColor(at);
    }

    std::unique_ptr<MacStretchView> view;
    int closes = 0;
};

TEST_F(StretchViewPhases, ReadyShowsNoneOfEightTheLineHintAndReadyButtons) {
    EXPECT_EQ(view->size(), QSize(440, 640));
    EXPECT_EQ(view->countText(), "0/8");
    EXPECT_EQ(view->unitText(), "个");
    // An absent hint compares as an empty string, so the check fails without reading an empty
    // optional.
    EXPECT_EQ(view->hintText().value_or(""), "没戴耳机就看着 ta 做");
    EXPECT_EQ(view->lineText().value_or(""), "垫子铺好了。我做一个，你做一个。");
    EXPECT_EQ(view->primaryTitle(), "行吧，开始");
    EXPECT_EQ(view->secondaryTitle(), "收垫子");
    EXPECT_EQ(view->cardColour(), MacStretchStyle::cardPink());
}

TEST_F(StretchViewPhases, ReturnStartsTheSetAndSpaceCountsEachMoveWithItsCaption) {
    press(view.get(), Qt::Key_Return);
    settle();
    ASSERT_EQ(*session->phase(), Phase::active);
    EXPECT_EQ(*session->follow(), Follow::lead);  // no headphones: the pet leads
    EXPECT_EQ(view->hintText().value_or(""), "做完一个点一下");
    EXPECT_EQ(view->primaryTitle(), "做完一个");
    EXPECT_EQ(view->secondaryTitle(), "收垫子");
    EXPECT_EQ(view->countText(), "0/8");
    EXPECT_EQ(view->unitText(), "个\n低头压腕");

    const auto& routine = AirPodsStretchMove::routine();
    // Nine presses; the fourth comes 0.2 s after the third and is dropped by the session.
    const std::vector<double> gaps{0.4, 0.4, 0.4, 0.2, 0.4, 0.4, 0.4, 0.4, 0.4};
    // Follows the guard by hand: after three counts the 0.2 s press leaves 3, and the next, 0.6 s
    // after the last counted one, makes 4. Nine presses thus end at 8.
    int expected = 0;
    for (double gap : gaps) {
        loop.advance(gap);
        press(view.get(), Qt::Key_Space);
        settle();
        if (gap >= 0.35) ++expected;
        ASSERT_EQ(view->countText(), QString::asprintf("%d/8", expected));
        // With n moves counted the caption belongs to routine[n], the move to do next. At 8 no
        // move is left, and the bare unit is checked after the loop.
        if (expected < 8) {
            EXPECT_EQ(view->unitText(), q(routine[static_cast<std::size_t>(expected)].heroCaption)) << expected;
        }
    }
    EXPECT_EQ(*session->phase(), Phase::completed);
    EXPECT_EQ(view->unitText(), "个");
    EXPECT_FALSE(view->hintText().has_value());
    EXPECT_EQ(view->primaryTitle(), "收垫子");
    EXPECT_EQ(view->secondaryTitle(), "再来一组");
    EXPECT_EQ(sets.size(), 1u);

    // Mint for the 0.6 s of the goal flash, pink after.
    EXPECT_EQ(view->cardColour(), MacStretchStyle::cardMint());
    // Halfway across the card and 12 below its top edge; the same point is read during the flash
    // and after it.
    const QPoint inCard = view->cardRect().topLeft() + QPoint(view->cardRect().width() / 2, 12);
    EXPECT_EQ(pixel(inCard), MacStretchStyle::cardMint());
    // 0.59 s and then 0.61 s in all lie just either side of the 0.6 s end, so rounding in the
    // clock cannot decide the result.
    loop.advance(0.59);
    settle();
    EXPECT_EQ(view->cardColour(), MacStretchStyle::cardMint());
    loop.advance(0.02);
    settle();
    EXPECT_EQ(view->cardColour(), MacStretchStyle::cardPink());
    EXPECT_EQ(pixel(inCard), MacStretchStyle::cardPink());
}

TEST_F(StretchViewPhases, KeysActOnlyInTheirPhase) {
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
    };
    // In ready, only Return acts.
    for (const Case& c : {Case{"space", Qt::Key_Space, Qt::NoModifier}, Case{"shift-return", Qt::Key_Return, Qt::ShiftModifier}}) {
        press(view.get(), c.key, c.modifiers);
        settle();
        EXPECT_EQ(*session->phase(), Phase::ready) << c.name;
    }
    press(view.get(), Qt::Key_Enter, Qt::KeypadModifier);  // the keypad's Enter is Return too
    settle();
    ASSERT_EQ(*session->phase(), Phase::active);
    // In active, only the bare space bar counts.
    for (const Case& c : {Case{"return", Qt::Key_Return, Qt::NoModifier}, Case{"shift-space", Qt::Key_Space, Qt::ShiftModifier},
                          Case{"ctrl-space", Qt::Key_Space, Qt::ControlModifier}}) {
        // Waiting 0.4 s clears the 0.35 s guard, so a press that does not count was refused for
        // its key and not for its timing.
        loop.advance(0.4);
        press(view.get(), c.key, c.modifiers);
        settle();
        EXPECT_EQ(*session->reps(), 0) << c.name;
    }
    // Return was also pressed in active, and it must not close there; it does so only once the set
    // is completed.
    EXPECT_EQ(closes, 0);
}

TEST_F(StretchViewPhases, HeldSpaceCountsAtMostOncePerGuard) {
    press(view.get(), Qt::Key_Return);
    settle();
    // Key repeat every 0.05 s for one second: counts at 0, 0.35 and 0.7 s (about).
    loop.advance(0.4);
    // The presses fall at 0, 0.05 and so on up to 0.95 s, the first as a fresh press and the rest
    // as repeats. If rounding makes a count come one press late, they land at 0, 0.4 and 0.8 s,
    // still three, since the next would need 1.2 s.
    for (int i = 0; i < 20; ++i) {
        press(view.get(), Qt::Key_Space, Qt::NoModifier, i > 0);
        loop.advance(0.05);
    }
    settle();
    EXPECT_EQ(*session->reps(), 3);
}

TEST_F(StretchViewPhases, ReturnInCompletedClosesAndAgainStartsAFreshSetOnlyWhileOpen) {
    press(view.get(), Qt::Key_Return);
    // Steps of 0.4 s stay above the guard, so all eight presses count and complete the set.
    for (int i = 0; i < 8; ++i) {
        loop.advance(0.4);
        press(view.get(), Qt::Key_Space);
    }
    settle();
    ASSERT_EQ(*session->phase(), Phase::completed);
    press(view.get(), Qt::Key_Return);
    EXPECT_EQ(closes, 1);

    // "再来一组" with the window's session closed does nothing.
    session->setOpen(false);
    // The button is live in the completed phase, so it is the closed session alone that makes this
    // click do nothing.
    view->secondaryButton()->click();
    EXPECT_EQ(*session->phase(), Phase::completed);
    EXPECT_EQ(*session->reps(), 8);

    session->setOpen(true);
    view->secondaryButton()->click();
    settle();
    EXPECT_EQ(*session->phase(), Phase::ready);
    EXPECT_EQ(view->countText(), "0/8");
    EXPECT_EQ(view->primaryTitle(), "行吧，开始");
    // The fresh set asks for head motion again, as the first opening did.
    EXPECT_TRUE(session->head().wanted());
    EXPECT_TRUE(session->isPollingHead());
}

TEST_F(StretchViewPhases, ButtonsCallTheSessionOrClose) {
    view->primaryButton()->click();  // 行吧，开始
    // The phase is read without settling: the click changes the session before it returns. Only
    // the widgets need time to catch up.
    ASSERT_EQ(*session->phase(), Phase::active);
    loop.advance(0.4);
    view->primaryButton()->click();  // 做完一个
    EXPECT_EQ(*session->reps(), 1);
    // Closing from an active set goes through the callback and leaves the count as it was.
    view->secondaryButton()->click();  // 收垫子
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(*session->reps(), 1);
}

TEST_F(StretchViewPhases, PictureStandsCentredOnTheCardAndStaysWhenTheLineClears) {
    // Kept from before the line clears, to compare with the place afterwards.
    const QRectF frame = view->frameRect();
    ASSERT_FALSE(frame.isEmpty());
    EXPECT_DOUBLE_EQ(frame.width(), 300);
    EXPECT_DOUBLE_EQ(frame.height(), 200);
    // Half of the 440 width, so the picture spans 70 to 370.
    EXPECT_DOUBLE_EQ(frame.center().x(), 220);
    // 6 points above the card's 16-point margin.
    EXPECT_DOUBLE_EQ(frame.bottom(), view->cardRect().top() - 16 - 6);
    const QColor framePixel = pixel(frame.center().toPoint());
    EXPECT_EQ(framePixel, QColor(40, 80, 200));
    // The line is laid over the picture; when it clears (4 s) nothing moves.
    ASSERT_TRUE(view->lineText().has_value());
    loop.advance(4.1);
    settle();
    EXPECT_FALSE(view->lineText().has_value());
    EXPECT_EQ(view->frameRect(), frame);
    // The paper colour around.
    EXPECT_EQ(pixel({4, 4}), MacStretchStyle::paper());
}

TEST_F(StretchViewPhases, NoFrameLeavesAnEmptySpaceAndTheCardWorks) {
    // A session whose frames never decode.
    class NothingDecoder final : public FollowFrameDecoder {
    public:
        // Neither way of loading yields a picture: a direct decode gives an empty image, and a
        // queued load never calls back.
        LayerImage decode(const std::filesystem::path&) override { return {}; }
        void enqueue(std::shared_ptr<FollowFrameTicket>, const std::filesystem::path&, FollowFramePriority,
                     std::function<void(LayerImage)>) override {}
    } nothing;
    view.reset();
    // Recorders that do nothing keep this session's results out of the fixture's lists.
    MacStretchSession::Recorders recorders{[](int, std::int64_t) {}, [](FishFactSource, int, std::int64_t, double) {}};
    auto bare = std::make_unique<MacStretchSession>(loop, std::make_unique<MacHeadMotion>(loop, attitude, standard),
                                                    bundle, nothing, screenReader, std::move(recorders));
    bare->setOpen(true);
    bare->begin();
    {
        // The view ends with this block, before the session it refers to.
        MacStretchView empty(*bare, [] {}, MacStretchWindows::kHeroSizePt);
        empty.show();
        settle();
        EXPECT_TRUE(empty.frameRect().isEmpty());
        // 36 + 220 + 6 = 262, so the card's top is at 278 or more: the picture's space is kept
        // though no picture came.
        EXPECT_GE(empty.cardRect().top() - 16, 36 + 220 + 6);
        empty.primaryButton()->click();
        EXPECT_EQ(*bare->phase(), Phase::active);
    }
}

TEST_F(StretchViewPhases, PaperImageFillsTheWindowWhenTheBundleHasOne) {
    const auto root = std::filesystem::temp_directory_path() /
                      ("lumaro-stretch-view-paper-" + std::to_string(QCoreApplication::applicationPid()));
    std::filesystem::create_directories(root);
    // Filling 440 x 640 with this 1:2 shape takes a scale of 22, giving 440 x 880, so 240 of the
    // height falls outside the window.
    QImage paper(20, 40, QImage::Format_RGB32);  // another aspect: stretched to fill and cut
    paper.fill(QColor(250, 240, 200));
    ASSERT_TRUE(paper.save(QString::fromStdString((root / "Diz77PaperBG.png").string())));
    // Passed to the view by pointer, so it is declared first and outlives the view.
    const DirectoryResourceFolder withPaper(root);
    MacStretchView papered(*session, [] {}, MacStretchWindows::kHeroSizePt, &withPaper);
    papered.show();
    settle();
    const QImage shot = papered.grab().toImage();
    // Two pixels in from opposite corners, where a strip left uncovered at an edge would show.
    EXPECT_EQ(shot.pixelColor(2, 2), QColor(250, 240, 200));
    EXPECT_EQ(shot.pixelColor(437, 637), QColor(250, 240, 200));
    std::filesystem::remove_all(root);
}

TEST_F(StretchViewPhases, CountIsDrawnInTheHeaviestChineseFace) {
    // QFontInfo tells which font was really matched, not which was asked for, so a silent fallback
    // to another family fails here.
    const QFontInfo info(view->countFont());
    EXPECT_TRUE(info.family().contains("Noto Sans CJK")) << info.family().toStdString();
    EXPECT_GE(info.weight(), QFont::Bold);
    EXPECT_EQ(info.pixelSize(), 88);
}

}  // namespace
}  // namespace nappaw::test
