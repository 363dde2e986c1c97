// The devices card and its device row offscreen: pixel probes of the screens with and
// without pictures, the card's states, and the QR sheet over the presence store (a scanned
// code, the clipboard action), plus the clipboard backend.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include "base/Calendar.hpp"
#include "den/settings/devices/MacDeviceRowGeometry.hpp"
#include "den/settings/devices/MacDevicesSection.hpp"
#include "den/settings/devices/MacPresenceStoreDevices.hpp"
#include "den/settings/devices/view/MacDeviceRowView.hpp"
#include "den/settings/devices/view/MacDevicesSectionView.hpp"
#include "den/settings/devices/view/MacDevicesQRPairingSheet.hpp"
#include "linux/QtClipboard.hpp"
#include "paper/view/MacKitButtons.hpp"
#include "paper/view/MacSquishSwitch.hpp"
#include "platform/fake/FakeClipboard.hpp"
#include "platform/fake/FakeHostName.hpp"
#include "platform/fake/FakeHttpTransport.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "presence/view/MacQRPairingSheet.hpp"
#include "wellness/WidgetReloadCoordinator.hpp"
#include "wellness/WidgetSnapshot.hpp"
#include "wellness/WidgetTimelineCenter.hpp"
#include "DevicesFakes.hpp"
#include "presence/store/StoreFixture.hpp"
#include "support/QtWidgetTesting.hpp"

namespace nappaw {
namespace {

using test::clickMiddle;

// Renders the device row offscreen onto a blue backdrop from solid-colour pictures, so that one
// pixel tells which layer was painted there. Row tests build, size and render a view in one step,
// then probe points taken from that view's own frame and screen rectangles. Card tests click and
// read the section view over fakes. Sheet tests put the QR sheet, the card and the section over
// one store and one den state, with time moved by hand on the run loop, and take them down
// dependents first. The last test reads Qt's own clipboard.
const QColor kBackdrop(0, 0, 255);
const QColor kDevicePicture(255, 0, 0);
const QColor kOutsideCrop(0, 0, 0);
const QColor kWallpaper(0, 200, 0);
const QColor kPaper(255, 255, 0);
const QColor kCat(255, 0, 255);
// Unlike the picture colours above, this one is in no test picture: it is the fill the view itself
// paints when a wallpaper or paper picture is missing. The ink below is likewise the view's own,
// probed at the notch.
const QColor kTaupe(221, 205, 193);
const QColor kInk(28, 23, 20);

// Allows 3 steps per channel for rounding in scaling and smoothing: (224, 202, 193) still counts
// as kTaupe, while a red of 225 does not. Alpha is not compared.
bool devicesNear(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 && std::abs(a.blue() - b.blue()) <= 3;
}

// Solid test pictures; each device picture is red exactly inside its crop and black outside.
class DevicesTestPictures {
public:
    explicit DevicesTestPictures(bool withDevicePictures) {
        namespace G = MacDeviceRowGeometry;
        // Without device pictures the lookup returns null for their names, yet the wallpaper,
        // paper and cat pictures below are still there; a test that wants those gone must call
        // remove().
        if (withDevicePictures) {
            for (MacDeviceKind kind : {MacDeviceKind::mac, MacDeviceKind::phone, MacDeviceKind::watch}) {
                const MacDeviceSpec& s = G::spec(kind);
                QImage image(static_cast<int>(s.pictureSizePx.width), static_cast<int>(s.pictureSizePx.height),
                             QImage::Format_ARGB32);
                // Black around the crop makes a wrong source rectangle visible: a view that draws
                // too much of the picture, or draws it shifted, shows black at the edge of its
                // frame.
                image.fill(kOutsideCrop);
                QPainter painter(&image);
                painter.fillRect(QRectF(s.cropPx.minX(), s.cropPx.minY(), s.cropPx.width(), s.cropPx.height()),
                                 kDevicePicture);
                // Painting ends before the image is copied into the map, so the copy is taken from
                // a finished picture.
                painter.end();
                images_[std::string(s.pictureName)] = image;
            }
        }
        images_[std::string(G::kDeskWallpaper)] = solid(160, 100, kWallpaper);
        images_[std::string(G::kPaperBackground)] = solid(100, 160, kPaper);
        images_[std::string(G::kDeskCat)] = solid(65, 57, kCat);
        images_[std::string(G::kSmallCat)] = solid(40, 71, kCat);
    }
    // The returned function holds `this` and hands out pointers into images_, so this object must
    // outlive the views that use it; the tests declare it before their probes. Map nodes stay
    // where they are when other names come or go, but remove() ends the life of the picture it
    // names, so it is called before a view is built.
    MacDevicePictureLookup lookup() {
        return [this](std::string_view name) -> const QImage* {
            auto it = images_.find(std::string(name));
            return it == images_.end() ? nullptr : &it->second;
        };
    }
    void remove(std::string_view name) { images_.erase(std::string(name)); }

private:
    static QImage solid(int w, int h, QColor colour) {
        QImage image(w, h, QImage::Format_ARGB32);
        image.fill(colour);
        return image;
    }
    std::map<std::string, QImage> images_;
};

// The widget must already have its final size, since the image is made to match it one pixel per
// unit. Widget coordinates can then be used directly as image coordinates.
QImage devicesRender(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(kBackdrop);
    // DrawChildren without DrawWindowBackground keeps Qt from filling the widget's background
    // first, so whatever the view leaves unpainted stays kBackdrop. The missing-picture test
    // depends on that.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// toPoint() rounds to the nearest whole pixel rather than cutting off: (10.5, 3.2) reads pixel
// (11, 3). Probes near an edge need an inset that allows for this.
QColor devicesPixel(const QImage& image, QPointF at) { return image.pixelColor(at.toPoint()); }

// The image is a snapshot taken once. The view is kept beside it for its geometry, and a later
// change to the view would not show in the image.
struct RowProbe {
    std::unique_ptr<MacDeviceRowView> view;
    QImage image;
};

// The default of one watch gives three columns, in the order mac, phone, watch; zero watches
// leaves two.
RowProbe devicesRow(DevicesTestPictures& pictures, bool onMac, bool onPhone, bool onWatch, int watches = 1) {
    RowProbe probe;
    probe.view = std::make_unique<MacDeviceRowView>(pictures.lookup(), nullptr);
    probe.view->setRow(makeMacDeviceRow(onMac, onPhone, onWatch, true, watches));
    // The same width for each probe lets two rows be compared point by point. The height is asked
    // after setRow(), so the hint is the one for this row's content.
    probe.view->resize(480, probe.view->sizeHint().height());
    probe.image = devicesRender(*probe.view);
    return probe;
}

// A point of the screen at shares of its width and height.
QPointF devicesAt(const QRectF& screen, double x, double y) {
    // For a screen at left 10, top 0 and 200 by 100 in size, shares of 0.05 and 0.9 give the point
    // (20, 90).
    return {screen.left() + x * screen.width(), screen.top() + y * screen.height()};
}

TEST(DevicesRowViewTest, PicturesShowExactlyTheirCropsAndScreensHoldTheirScenes) {
    DevicesTestPictures pictures(true);
    // The pet is on the computer and the watch but not on the phone, so a cat is expected in
    // columns 0 and 2 and bare paper in column 1.
    const RowProbe probe = devicesRow(pictures, true, false, true);
    // An assertion that stops the test, because the loop and the probes below index three columns.
    ASSERT_EQ(probe.view->row().columns.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const QRectF frame = probe.view->pictureFrame(i);
        const QRectF screen = probe.view->screenRect(i);
        // Just inside the frame's corners: the crop's own colour, never the picture outside it.
        for (QPointF corner : {frame.topLeft() + QPointF(1, 1), frame.bottomRight() - QPointF(1.5, 1.5)}) {
            // The far corner is pulled in by 1.5 because of the rounding: a frame that ends at x =
            // 100 gives 98.5, which rounds to 99, the last column of pixels it covers.
            EXPECT_TRUE(devicesNear(devicesPixel(probe.image, corner), kDevicePicture))
                << i << " " << corner.x() << "," << corner.y() << " " << devicesPixel(probe.image, corner).name().toStdString();
        }
        EXPECT_TRUE(frame.contains(screen)) << i;
    }
    const QRectF mac = probe.view->screenRect(0);
    // Low on the left edge of the desk the wallpaper is expected uncovered, clear of the window
    // and the cat.
    EXPECT_TRUE(devicesNear(devicesPixel(probe.image, devicesAt(mac, 0.05, 0.9)), kWallpaper));
    // The notch at the top centre, the cat on the desk window.
    EXPECT_TRUE(devicesNear(devicesPixel(probe.image, QPointF(mac.center().x(), mac.top() + 1)), kInk))
        << devicesPixel(probe.image, QPointF(mac.center().x(), mac.top() + 1)).name().toStdString() << " " << mac.top();
    // The scene is laid out from the screen's size alone, with its origin at the screen's corner,
    // so the cat's middle has to be added to mac.topLeft() to become a point of the row.
    const MacDeskSceneLayout desk = MacDeviceRowGeometry::deskScene(mac.width(), mac.height());
    EXPECT_TRUE(devicesNear(devicesPixel(probe.image, mac.topLeft() + QPointF(desk.cat.midX(), desk.cat.midY())), kCat));
    const QRectF phone = probe.view->screenRect(1);
    EXPECT_TRUE(devicesNear(devicesPixel(probe.image, devicesAt(phone, 0.5, 0.5)), kPaper));
    const QRectF watch = probe.view->screenRect(2);
    EXPECT_TRUE(devicesNear(devicesPixel(probe.image, devicesAt(watch, 0.5, 0.5)), kCat));
}

TEST(DevicesRowViewTest, EachPetFlagAddsOnlyItsOwnCat) {
    DevicesTestPictures pictures(true);
    const RowProbe none = devicesRow(pictures, false, false, false);
    const RowProbe phoneOnly = devicesRow(pictures, false, true, false);
    const auto centre = [](const RowProbe& p, std::size_t i) { return devicesAt(p.view->screenRect(i), 0.5, 0.5); };
    // The geometry comes from the row without pets and is used again on phoneOnly's image. That
    // works because both rows have the same width, columns and pictures.
    const QRectF mac = none.view->screenRect(0);
    const MacDeskSceneLayout desk = MacDeviceRowGeometry::deskScene(mac.width(), mac.height());
    const QPointF deskCat = mac.topLeft() + QPointF(desk.cat.midX(), desk.cat.midY());
    // What lies under the desk cat is not pinned to a colour, so the check is just that it is not
    // the cat's. On the phone and the watch the paper is known to be there, and is checked by
    // name.
    EXPECT_FALSE(devicesNear(devicesPixel(none.image, deskCat), kCat));
    EXPECT_TRUE(devicesNear(devicesPixel(none.image, centre(none, 1)), kPaper));
    EXPECT_TRUE(devicesNear(devicesPixel(none.image, centre(none, 2)), kPaper));
    EXPECT_TRUE(devicesNear(devicesPixel(phoneOnly.image, centre(phoneOnly, 1)), kCat));
    EXPECT_TRUE(devicesNear(devicesPixel(phoneOnly.image, centre(phoneOnly, 2)), kPaper));
    EXPECT_FALSE(devicesNear(devicesPixel(phoneOnly.image, deskCat), kCat));
}

TEST(DevicesRowViewTest, MissingPicturesLeaveTheirLayersOutAndKeepTheScreensInPlace) {
    DevicesTestPictures full(true);
    DevicesTestPictures bare(false);
    // These two have to be taken out by hand, as the constructor adds them whatever its argument.
    bare.remove(MacDeviceRowGeometry::kDeskWallpaper);
    bare.remove(MacDeviceRowGeometry::kPaperBackground);
    // Zero watches drops the third column, which is why both loops and the size check work with
    // two.
    const RowProbe with = devicesRow(full, true, true, false, 0);
    const RowProbe without = devicesRow(bare, true, true, false, 0);
    ASSERT_EQ(without.view->row().columns.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        // The layout must not depend on whether a picture could be found, or the screens would
        // jump when one is missing.
        EXPECT_EQ(without.view->screenRect(i), with.view->screenRect(i)) << i;
        const QRectF frame = without.view->pictureFrame(i);
        // No device picture: the backdrop shows around the screen; the screen keeps its paper fill.
        EXPECT_TRUE(devicesNear(devicesPixel(without.image, frame.topLeft() + QPointF(1, 1)), kBackdrop)) << i;
    }
    EXPECT_TRUE(devicesNear(devicesPixel(without.image, devicesAt(without.view->screenRect(0), 0.05, 0.9)), kTaupe));
    // The probe sits near the upper left because the pet is on the phone in this row and its cat
    // covers the centre.
    EXPECT_TRUE(devicesNear(devicesPixel(without.image, devicesAt(without.view->screenRect(1), 0.15, 0.05)), kTaupe));
    // The cats still sit where they belong.
    EXPECT_TRUE(devicesNear(devicesPixel(without.image, devicesAt(without.view->screenRect(1), 0.5, 0.5)), kCat));
}

// ---- the card ---------------------------------------------------------------------------------

class DevicesCardTest : public ::testing::Test {
protected:
    // Makes the card on first use and returns the same one afterwards, so a test decides whether
    // the facts change before or after the card exists.
    MacDevicesSectionView& view() {
        if (!view_) {
            view_ = std::make_unique<MacDevicesSectionView>(section, PaperEnvironment{});
            view_->resize(520, 460);
        }
        return *view_;
    }

    FakeDevicesPresence presence;
    FakeClipboard clipboard;
    DevicesDenState den;
    // Declared after the fakes it is given and before view_. Members go in reverse order, so the
    // view is destroyed first, then the section, then the fakes.
    MacDevicesSection section{MacDevicesSection::Inputs{presence, clipboard, den.state}};
    std::unique_ptr<MacDevicesSectionView> view_;
};

TEST_F(DevicesCardTest, UnpairedCardOffersTheScanButton) {
    EXPECT_EQ(view().capsuleLabel().text().toStdString(), "未配对");
    EXPECT_EQ(view().titleLabel().text().toStdString(), "扫码连上 iPhone");
    ASSERT_NE(view().scanButton(), nullptr);
    EXPECT_TRUE(view().scanButton()->isEnabled());
    EXPECT_EQ(view().scanButton()->accessibleName().toStdString(), "扫码连上 iPhone");
    EXPECT_EQ(view().exitButton(), nullptr);
    EXPECT_EQ(view().followSwitch(), nullptr);
    // The click is followed as far as the den state's flag; nothing in this fixture turns that
    // flag into an open sheet.
    clickMiddle(*view().scanButton());
    EXPECT_TRUE(den.state.showQRPairingSheet.value());
}

TEST_F(DevicesCardTest, CardFollowsTheStoreAndTheClaim) {
    // Creates the card while the computer is still unpaired, so the checks below see it follow a
    // change and not merely start out right.
    view();
    // The facts are filled by position, so the order of the fields in MacDevicesFacts matters here
    // and in the second call below.
    presence.setFacts({MacPetLocation::iphone, true, true, 1, true, false});
    EXPECT_EQ(view().capsuleLabel().text().toStdString(), "已连上");
    ASSERT_NE(view().followSwitch(), nullptr);
    ASSERT_NE(view().exitButton(), nullptr);
    EXPECT_EQ(view().deviceRow().row().columns.size(), 3u);
    EXPECT_TRUE(view().deviceRow().row().columns[2].petHere);

    // A running claim blocks a second scan but must leave the way out open: the rescan button is
    // disabled while the exit button still works.
    den.state.isClaimingPair.set(true);
    ASSERT_NE(view().rescanButton(), nullptr);
    EXPECT_EQ(view().rescanButton()->title(), "连接中…");
    EXPECT_FALSE(view().rescanButton()->isEnabled());
    EXPECT_TRUE(view().exitButton()->isEnabled());
    clickMiddle(*view().exitButton());
    ASSERT_EQ(presence.pendingExits.size(), 1u);
    // The new facts arrive before the exit's completion is called, so the card is already unpaired
    // when the farewell line is set.
    presence.setFacts({MacPetLocation::mac, true, false, 0, false, true});
    presence.pendingExits[0]();
    EXPECT_EQ(view().subtitleLabel().text().toStdString(), "已退出配对，ta 会留在电脑陪你。");
    ASSERT_NE(view().reconnectButton(), nullptr);
    EXPECT_FALSE(view().reconnectButton()->isHidden());
}

// ---- the QR sheet over the presence store ---------------------------------------------------

class DevicesSheetTest : public store_testing::StoreFixture {
protected:
    DevicesSheetTest() {
        // Nobody has scanned the code yet; the relay's other traffic gets a plain 200.
        transport.setResponder([this](const HttpRequest& r) -> std::optional<FakeHttpTransport::Answer> {
            // The responder looks at claimedBy on each request, so a test changes the relay's
            // answer simply by setting it. Requests for anything but a link are answered before
            // that check.
            if (r.url.find("/v1/devices/links/") == std::string::npos) return HttpResponse{200, {}, "{}"};
            if (!claimedBy) return HttpResponse{404, {}, R"({"error":"not_found"})"};
            // With claimedBy set to acct-phone the body is
            // {"owner":"acct-phone","deviceId":"relay-id"}.
            return HttpResponse{200, {}, R"({"owner":")" + *claimedBy + R"(","deviceId":"relay-id"})"};
        });
        // Comes after the responder is set, so that requests sent as soon as the store exists
        // already find an answer.
        make();
        devices = std::make_unique<MacPresenceStoreDevices>(*store);
        watch = devices->subscribeChanges([this] { ++changes; });
        section = std::make_unique<MacDevicesSection>(MacDevicesSection::Inputs{*devices, clipboard, den.state});
        card = std::make_unique<MacDevicesSectionView>(*section, PaperEnvironment{});
        // The three empty members are left for wireQRPairingStore, which has to run before the
        // services are moved into the sheet maker.
        MacQRPairingFlow::Services services{.runLoop = runLoop,
                                            .http = transport,
                                            .hostName = hostName,
                                            .config = FriendsConfig{ServerURL::parse("http://127.0.0.1:9/"),
                                                                    "production"},
                                            .localDevice = {},
                                            .adoptDeviceKey = {},
                                            .finishPairing = {},
                                            .playCue = qrPairingCues([this](MacHapticCue cue) { cues.push_back(cue); })};
        wireQRPairingStore(services, *store);
        // The maker returns a function, which is called at once with a null parent. No Qt parent
        // owns the sheet, so the fixture's unique_ptr can.
        QWidget* made = devicesQRPairingSheetMaker(std::move(services), PaperEnvironment{})(
            *section, [this] { section->dismissQRPairingSheet(); }, nullptr);
        sheet.reset(dynamic_cast<MacQRPairingSheet*>(made));
        // Set by hand, as if the scan button had been pressed, so that a dismissal shows as the
        // flag going back to false.
        den.state.showQRPairingSheet.set(true);
    }
    ~DevicesSheetTest() override {
        // The sheet's dismiss callback uses the section, the card shows the section, and the
        // section reads the devices adapter, so they go in this order. The subscription ends
        // before the adapter it came from, and the adapter before its store.
        sheet.reset();
        card.reset();
        section.reset();
        watch = Subscription();
        devices.reset();
        // A stopped LAN peer's last step waits on the run loop: run it while the fakes live.
        store.reset();
        // The base fixture's members are still alive in this destructor's body, which is why the
        // leftover step is run here.
        runLoop.runPending();
    }

    std::optional<std::string> claimedBy;
    std::vector<MacHapticCue> cues;
    DevicesDenState den;
    FakeClipboard clipboard;
    std::unique_ptr<MacPresenceStoreDevices> devices;
    Subscription watch;
    int changes = 0;
    std::unique_ptr<MacDevicesSection> section;
    std::unique_ptr<MacDevicesSectionView> card;
    std::unique_ptr<MacQRPairingSheet> sheet;
};

TEST_F(DevicesSheetTest, AScannedCodeStoresTheKeyWithItsOwnerAndPairsWithIt) {
    ASSERT_NE(sheet, nullptr);
    sheet->show();
    ASSERT_TRUE(sheet->flow().link().value().has_value());
    // The code carries this computer's device id from the store's presence.
    EXPECT_NE(sheet->flow().link().value()->find("d=" + std::string(store_testing::kLocalId)), std::string::npos);
    // In these two seconds a lookup of the link gets the 404 answer, and that must not store a
    // key.
    runLoop.advance(2);
    EXPECT_FALSE(PelkoDeviceKeyStore{}.load(secrets).has_value());

    claimedBy = "acct-phone";
    const int before = changes;
    // The next lookup finds the owner. runPending() then carries out the follow-up work that was
    // queued without a delay.
    runLoop.advance(2);
    runLoop.runPending();
    EXPECT_TRUE(sheet->flow().isPaired().value());
    const auto key = PelkoDeviceKeyStore{}.load(secrets);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->ownerID, std::optional<std::string>("acct-phone"));
    // The follow-up put the key to use: the relay signs with it, and the card shows it paired.
    ASSERT_TRUE(store->activeIdentityID().has_value());
    // The prefix shows that the store signs with the device key just stored and not with an
    // account identity.
    EXPECT_TRUE(store->activeIdentityID()->starts_with("dev:"));
    EXPECT_TRUE(devices->facts().isCloudPaired);
    // How many notices one pairing causes is not fixed, so the count just has to grow.
    EXPECT_GT(changes, before);
    EXPECT_EQ(cues.back(), MacHapticCue::drinkLogged);
    // After success the sheet stays up for this delay and then closes by itself, with no click.
    runLoop.advance(MacQRPairingFlow::closeDelaySeconds);
    EXPECT_FALSE(den.state.showQRPairingSheet.value());
}

TEST_F(DevicesSheetTest, EmptyClipboardDismissesTheSheetAndSaysSo) {
    EXPECT_EQ(sheet->clipboardButton().accessibleName().toStdString(), "已有配对码？从剪贴板配对");
    clickMiddle(sheet->clipboardButton());
    // The sheet and the card share one den state, so the sheet can close at once while its message
    // appears on the card behind it.
    EXPECT_FALSE(den.state.showQRPairingSheet.value());
    EXPECT_EQ(card->subtitleLabel().text().toStdString(), "剪贴板里还没有配对码。");
    EXPECT_FALSE(den.state.isClaimingPair.value());
}

TEST_F(DevicesSheetTest, PlainWordEndsWithTheFailureLine) {
    clipboard.setPlainText("hello");
    clickMiddle(sheet->clipboardButton());
    // The claim begins within the click, but its failure is delivered through the run loop. That
    // gap is what lets the card's busy title be checked before runPending().
    EXPECT_TRUE(den.state.isClaimingPair.value());
    EXPECT_EQ(card->scanButton()->title(), "连接中…");
    runLoop.runPending();
    EXPECT_FALSE(den.state.isClaimingPair.value());
    EXPECT_EQ(card->subtitleLabel().text().toStdString(), "配对没成功，可在手机上重新生成一次再试。");
    EXPECT_TRUE(card->scanButton()->isEnabled());
}

TEST_F(DevicesSheetTest, CloseButtonOnlyDismisses) {
    ASSERT_NE(sheet, nullptr);
    // Text is put on the clipboard so that a close button wired to the pairing action would show:
    // a read would be counted and a message set.
    clipboard.setPlainText("hello");
    clickMiddle(sheet->closeButton());
    EXPECT_EQ(cues, std::vector<MacHapticCue>{MacHapticCue::bodyTap});
    EXPECT_FALSE(den.state.showQRPairingSheet.value());
    EXPECT_EQ(clipboard.reads(), 0);
    EXPECT_EQ(den.state.pairStatusMessage.value(), std::nullopt);
}

// ---- the clipboard backend ---------------------------------------------------------------

TEST(DevicesQtClipboardTest, ReadsTheClipboardsPlainText) {
    QtClipboard clipboard;
    // The non-ASCII character checks the conversion from Qt's UTF-16 to UTF-8, and the text after
    // # checks that nothing is cut from the link.
    QGuiApplication::clipboard()->setText(QStringLiteral("pelko-pair://v1/码#key"), QClipboard::Clipboard);
    EXPECT_EQ(clipboard.plainText(), std::optional<std::string>("pelko-pair://v1/码#key"));
    QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
    // A cleared clipboard may read as no value or as an empty string, and both are accepted.
    const std::optional<std::string> cleared = clipboard.plainText();
    EXPECT_TRUE(!cleared || cleared->empty());
}

}  // namespace
}  // namespace nappaw
