// The future act's row: sizes by window width, the two cards' taps, and the custom card's
// photo turning into pet art from the left with its badge and thumbnail.
#include <gtest/gtest.h>

#include <QAbstractButton>

#include "ActsBRig.hpp"

namespace nappaw::test {
namespace {

TEST(FutureRowView, SizesFollowTheWindowWidth) {
    const struct {
        double windowWidth;
        QSize card;
        int clipSide;
    } cases[] = {{719, {168, 192}, 184}, {720, {204, 238}, 248}};
    for (const auto& c : cases) {
        ActsBRig rig({c.windowWidth, 680});
        rig.model->enterFutureAndCustom();
        QWidget& row = rig.show(&makeFutureRow);
        auto* box = row.findChild<QAbstractButton*>(QStringLiteral("spoilerBoxCard"));
        auto* custom = row.findChild<QAbstractButton*>(QStringLiteral("customPreviewCard"));
        auto* clip = row.findChild<QWidget*>(QStringLiteral("futureClip"));
        ASSERT_TRUE(box && custom && clip);
        EXPECT_EQ(box->size(), c.card);
        EXPECT_EQ(custom->size(), c.card);
        EXPECT_EQ(clip->width(), c.clipSide);
        // Both cards and the clip stand on the row's bottom (the cards 10 pt above it).
        EXPECT_EQ(clip->geometry().bottom() + 1, row.height());
        EXPECT_EQ(box->geometry().bottom() + 1, row.height() - 10);
    }
}

TEST(FutureRowView, TappingTheCardsTellsSpoilersAndMorphsTheNextSample) {
    ActsBRig rig;
    const QColor photo(200, 40, 40);
    const QColor art(40, 40, 200);
    rig.pictures["MacPropBox"] = actsBSolid(QColor(160, 110, 60));
    rig.pictures["CustomPhotoZoduReal"] = actsBSolid(photo);
    rig.pictures["ZoduPhotoArtHappy"] = actsBSolid(art);
    rig.pictures["CustomPhoto11Real"] = actsBSolid(photo);
    rig.pictures["ElevenPhotoArtHappy"] = actsBSolid(art);
    rig.model->enterFutureAndCustom();
    QWidget& row = rig.show(&makeFutureRow);
    auto* box = row.findChild<QAbstractButton*>(QStringLiteral("spoilerBoxCard"));
    auto* custom = row.findChild<QAbstractButton*>(QStringLiteral("customPreviewCard"));
    ASSERT_TRUE(box && custom);

    // Wide card: the 154 x 138 picture, centred; its top is where the photo starts.
    const double left = (custom->width() - 154) / 2.0;
    int top = -1;
    {
        const QImage image = render(*custom);
        for (int y = 0; y < image.height() && top < 0; ++y)
            if (image.pixelColor(static_cast<int>(left + 77), y) == photo) top = y;
    }
    ASSERT_GE(top, 0);
    auto pictureColour = [&](double xShare) {
        const QImage image = render(*custom);
        return image.pixelColor(static_cast<int>(left + 154 * xShare), top + 69);
    };
    EXPECT_EQ(pictureColour(0.25), photo);
    EXPECT_EQ(pictureColour(0.75), photo);
    rig.advance(0.65 + 0.36);  // half-way: the art covers the left half
    EXPECT_NEAR(rig.state().customMorphProgress, 0.5, 0.05);
    EXPECT_EQ(pictureColour(0.25), art);
    EXPECT_EQ(pictureColour(0.75), photo);
    rig.advance(1);
    EXPECT_EQ(rig.state().customMorphProgress, 1);
    EXPECT_EQ(pictureColour(0.5), art);
    // Outside the art's square the cream backing covers the photo too.
    EXPECT_EQ(pictureColour(0.97), QColor(255, 244, 224));

    clickMiddle(*box);
    EXPECT_EQ(rig.state().futureBoxTaps, 1);
    EXPECT_EQ(rig.state().futureBoxTilt, -5);
    rig.advance(0.3);
    EXPECT_EQ(rig.state().futureBoxTilt, 0);

    clickMiddle(*custom);
    EXPECT_EQ(rig.state().customPreviewIndex, 1);
    EXPECT_TRUE(rig.state().customJealous);
    EXPECT_EQ(rig.state().customMorphProgress, 0);
    EXPECT_EQ(pictureColour(0.5), photo);
    EXPECT_EQ(rig.state().lineText, "等等，把「11」做成桌宠，你该不会想把我换掉吧！");
}

TEST(FutureRowView, WithoutPicturesTheCardsStillDrawTheirTexts) {
    ActsBRig rig({700, 600});
    rig.model->enterFutureAndCustom();
    QWidget& row = rig.show(&makeFutureRow);
    auto* custom = row.findChild<QAbstractButton*>(QStringLiteral("customPreviewCard"));
    const QImage image = render(*custom);
    // The cream card with ink text below the (empty) picture.
    EXPECT_GT(paintedPixels(image, QRect(0, image.height() - 60, image.width(), 50)), 50);
}

}  // namespace
}  // namespace nappaw::test
