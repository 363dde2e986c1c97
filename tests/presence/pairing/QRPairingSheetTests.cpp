// The QR pairing sheet offscreen: its texts, the code that a reader decodes back to the
// link, the spent code dimmed under its button, success in mint and the close 0.85 s
// later; and the host name from hostnamed over a private bus.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>

#include "linux/HostnamedHostName.hpp"
#include "paper/view/MacKitButtons.hpp"
#include "platform/fake/FakeHostName.hpp"
#include "platform/fake/FakeHttpTransport.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "presence/view/MacQRPairingSheet.hpp"
#include "presence/view/QRCodeImage.hpp"
#include "support/QtWidgetTesting.hpp"
#include "support/TestTrayHost.hpp"

namespace nappaw {
namespace {

using test::clickMiddle;

// What zbarimg reads in the picture; none when it finds no code.
std::optional<std::string> decodeQR(const QImage& image) {
    // Removes the picture with the directory on every return path.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("code.png"));
    if (!image.save(file)) return std::nullopt;
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), file});
    // waitForFinished() also returns false when the program could not be started, so a machine
    // without zbarimg gets none here and the comparisons with the link fail.
    if (!zbar.waitForFinished(30000) || zbar.exitStatus() != QProcess::NormalExit || zbar.exitCode() != 0) {
        return std::nullopt;
    }
    // With --raw the text comes without a type prefix but with a line end, which is stripped
    // below. A text that itself ended in a line break would lose it as well.
    std::string text = zbar.readAllStandardOutput().toStdString();
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// Builds the real sheet over a fake transport and a hand-driven clock. The claimed flag decides
// how polls are answered, the counters record stores and dismissals, and the picture helpers read
// back what the code tile paints. No test starts the flow by hand: showing the sheet does that.
class QRPairingSheetTest : public ::testing::Test {
protected:
    QRPairingSheetTest() {
        http.setResponder([this](const HttpRequest&) -> std::optional<FakeHttpTransport::Answer> {
            // A lasting switch and not a one-time answer: once set, further polls would be told of
            // the claim again, so a store count of 1 also shows that polling ended.
            if (claimed) return HttpResponse{200, {}, R"({"owner":"acct-7","deviceId":"relay-id"})"};
            return HttpResponse{404, {}, R"({"error":"not_found"})"};
        });
        // Built after the responder is set, so a request finds its answer ready. finishPairing and
        // playCue are left empty, and the tests go through success and regeneration, so the flow
        // has to cope with both being absent.
        sheet = std::make_unique<MacQRPairingSheet>(
            MacQRPairingFlow::Services{
                .runLoop = loop,
                .http = http,
                .hostName = hostName,
                .config = FriendsConfig{ServerURL::parse("https://relay.example.test/"), "production"},
                .localDevice = [] { return QRPairingLocalDevice{"mac-device-1", "Mac"}; },
                .adoptDeviceKey = [this](const PelkoDeviceKey&,
                                         const std::string&) -> std::expected<void, FriendsError> {
                    ++stores;
                    return {};
                },
                .finishPairing = {},
                .playCue = {}},
            [] {}, [this] { ++dismissals; }, PaperEnvironment{&loop, nullptr, nullptr, nullptr});
    }

    // grab() paints a widget together with its children, so whatever lies on the tile is in the
    // picture too.
    QImage tilePicture() const { return sheet->codeTile().grab().toImage(); }
    // The darkest grey in the code's square.
    int darkestInCode() const {
        const QImage tile = tilePicture().convertToFormat(QImage::Format_RGB32);
        // The grabbed image is in device pixels while the sides are in points. At a pixel ratio of
        // 2 the scale is 2, and a margin of 10 pt, say, becomes 20 pixels.
        const double scale = double(tile.width()) / MacQRPairingSheet::kTileSidePt;
        // Leaves out the tile's margin on all four sides, so that only the code's own square is
        // measured.
        const int inset = int((MacQRPairingSheet::kTileSidePt - MacQRPairingSheet::kCodeSidePt) / 2 * scale);
        // Starts at white, so a square without ink gives 255.
        int darkest = 255;
        for (int y = inset; y < tile.height() - inset; ++y) {
            for (int x = inset; x < tile.width() - inset; ++x) darkest = std::min(darkest, qGray(tile.pixel(x, y)));
        }
        return darkest;
    }

    ManualRunLoop loop;
    FakeHttpTransport http{loop};
    FakeHostName hostName{std::string("Studio")};
    bool claimed = false;
    int stores = 0;
    int dismissals = 0;
    // Declared last so that it is destroyed first, while the loop and the fakes it was given still
    // exist.
    std::unique_ptr<MacQRPairingSheet> sheet;
};

TEST_F(QRPairingSheetTest, ShowsItsTextsAndAScannableCodeOfTheLink) {
    sheet->show();
    // Lets Qt handle the pending show and layout events before sizes, texts and pictures are read.
    QApplication::processEvents();
    EXPECT_EQ(sheet->size(), QSize(400, 470));
    std::vector<std::string> texts;
    // findChildren() searches all levels by default, so labels inside nested containers are found
    // as well.
    for (const QLabel* label : sheet->findChildren<QLabel*>()) texts.push_back(label->text().toStdString());
    for (const char* expected : {"●", "连接 iPhone", "用 iPhone 扫一扫",
                                 "打开 iPhone 相机直接对准下方二维码，点一下确认即可连上这台电脑。",
                                 "等待 iPhone 扫码…"}) {
        EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end()) << expected;
    }
    EXPECT_EQ(sheet->closeButton().text().toStdString(), "关闭");
    EXPECT_EQ(sheet->clipboardButton().text().toStdString(), "已有配对码？从剪贴板配对");
    // isHidden() tells whether the button itself was hidden, whatever the state of its parents.
    EXPECT_TRUE(sheet->regenerateButton().isHidden());

    const std::optional<std::string> link = sheet->flow().link().value();
    ASSERT_TRUE(link.has_value());
    ASSERT_TRUE(sheet->codeImage().has_value());
    // The picture itself: 10 pixels per module, ink on white.
    const QImage& code = *sheet->codeImage();
    EXPECT_EQ(code.width() % kQRPixelsPerModule, 0);
    // A white corner means the quiet margin is part of the picture. Without it, the dark finder
    // pattern would start at this pixel.
    EXPECT_EQ(qGray(code.pixel(0, 0)), 255);
    // Both sides are optional and the link is known to be set, so an unreadable picture fails here
    // as well.
    EXPECT_EQ(decodeQR(code), link);
    // And as the tile shows it at 196 pt.
    EXPECT_EQ(decodeQR(tilePicture()), link);
    // Virtual time has not moved, so the one request is the poll that showing the sheet sent.
    EXPECT_EQ(http.requestCount(), 1u);
}

TEST_F(QRPairingSheetTest, ASpentCodeIsDimmedUnderTheRegenerateButton) {
    sheet->show();
    QApplication::processEvents();
    // Measured before expiry, to prove that the ink is dark and the later brightness comes from
    // dimming.
    EXPECT_LT(darkestInCode(), 60);
    loop.advance(300);
    QApplication::processEvents();
    EXPECT_EQ(sheet->statusLabel().text().toStdString(), "二维码已过期，点上面重新生成");
    EXPECT_FALSE(sheet->regenerateButton().isHidden());
    EXPECT_EQ(sheet->regenerateButton().title(), "重新生成二维码");
    EXPECT_EQ(sheet->regenerateButton().width(), 164);
    sheet->regenerateButton().hide();  // look under the button
    // Even black ink gives 0.78 * 255, about 199, at that opacity, and lighter ink gives more, so
    // 180 separates a dimmed code from a full one.
    EXPECT_GT(darkestInCode(), 180);   // ink at 0.22 on white

    const std::optional<std::string> old = sheet->flow().link().value();
    // Undoes the hiding above, since the click needs a visible button.
    sheet->regenerateButton().show();
    clickMiddle(sheet->regenerateButton());
    QApplication::processEvents();
    EXPECT_TRUE(sheet->regenerateButton().isHidden());
    EXPECT_NE(sheet->flow().link().value(), old);
    EXPECT_EQ(sheet->statusLabel().text().toStdString(), "等待 iPhone 扫码…");
    // The picture must be redrawn along with the link, or the sheet would go on showing the spent
    // code.
    EXPECT_EQ(decodeQR(*sheet->codeImage()), sheet->flow().link().value());
}

TEST_F(QRPairingSheetTest, SuccessTurnsTheCapsuleMintAndClosesLater) {
    sheet->show();
    QApplication::processEvents();
    EXPECT_FALSE(sheet->statusShowsPaired());
    // The poll sent on showing got its 404, so the claim is met by the next one, 2 s later.
    claimed = true;
    loop.advance(2);
    EXPECT_EQ(stores, 1);
    EXPECT_EQ(sheet->statusLabel().text().toStdString(), "已连上手机小窝！");
    EXPECT_TRUE(sheet->statusShowsPaired());
    const QImage status = sheet->statusLabel().grab().toImage();
    // Two pixels below the top edge, halfway across, the sample hits the capsule's fill and misses
    // the text. The masks drop alpha, so just the colour is compared.
    EXPECT_EQ(status.pixelColor(status.width() / 2, 2).rgb() & 0xFFFFFF, QColor(168, 224, 192).rgb() & 0xFFFFFF);
    // The close counts from the success and not from showing the sheet: nothing after 0.8 s, one
    // dismissal at 0.85.
    loop.advance(0.8);
    EXPECT_EQ(dismissals, 0);
    loop.advance(0.05);
    EXPECT_EQ(dismissals, 1);
}

TEST_F(QRPairingSheetTest, HidingTheSheetStopsPolling) {
    sheet->show();
    QApplication::processEvents();
    loop.advance(4);
    const std::size_t sent = http.requestCount();
    sheet->hide();
    // Longer than a code's 300 s life, so hiding must stop the expiry clock as well as the polls.
    loop.advance(400);
    EXPECT_EQ(http.requestCount(), sent);
    EXPECT_EQ(dismissals, 0);
    EXPECT_FALSE(sheet->flow().isExpired().value());
}

TEST(QRCodeImageTest, TextTooLongForAnyCodeGivesNone) {
    // The largest QR code holds 2953 bytes of such text, well under 8000.
    EXPECT_EQ(makeQRImage(std::string(8000, 'x')), std::nullopt);
    // The explicit length keeps the zero byte and the "b" after it. Without it the string would
    // end at "a" and make a valid code.
    EXPECT_EQ(makeQRImage(std::string("a\0b", 3)), std::nullopt);
}

// ---- the host name -----------------------------------------------------------------------

struct NameCase {
    const char* raw;
    // None means that nothing usable is left of the raw name.
    std::optional<std::string> cleaned;
};

class HostNameCleaningTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(HostNameCleaningTest, TrimsDropsControlsAndRefusesEmpty) {
    EXPECT_EQ(HostnamedHostName::cleanedName(GetParam().raw), GetParam().cleaned);
}

// Control characters are dropped and not replaced by spaces. In "a\tb\x1b[31m" the tab and the
// escape go, while the printable "[31m" stays. A name of nothing but spaces is empty after
// trimming and so counts as no name.
INSTANTIATE_TEST_SUITE_P(Cases, HostNameCleaningTest,
                         ::testing::Values(NameCase{"Lena's Laptop", "Lena's Laptop"},
                                           NameCase{"  工作站 \n", "工作站"}, NameCase{"a\tb\x1b[31m", "ab[31m"},
                                           NameCase{"   ", std::nullopt}, NameCase{"", std::nullopt}));

TEST(HostNameLengthTest, ALongNameIsCutOnACharacterBoundary) {
    std::string raw;
    for (int i = 0; i < 100; ++i) raw += "名";  // 3 bytes each
    const auto cleaned = HostnamedHostName::cleanedName(raw);
    ASSERT_TRUE(cleaned.has_value());
    EXPECT_LE(cleaned->size(), HostnamedHostName::kMaxNameBytes);
    // The 300 bytes are cut at the limit, and a size divisible by three shows that no character
    // was split. A limit of 100, for instance, would have to give 33 characters, or 99 bytes.
    EXPECT_EQ(cleaned->size() % 3, 0u);
}

// hostnamed's one property, served on the session bus.
class FakeHostnamed final : public QDBusVirtualObject {
public:
    explicit FakeHostnamed(QVariant pretty) : pretty_(std::move(pretty)) {}
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        // False tells QtDBus that the call was not handled, and the caller gets an error reply.
        if (message.member() != QStringLiteral("Get")) return false;
        const QVariantList args = message.arguments();
        // A property Get carries the interface and the property name. The interface is not
        // compared here.
        if (args.size() != 2 || args[1].toString() != QStringLiteral("PrettyHostname")) return false;
        // The reply to a property Get is a D-Bus variant, hence the wrapping in QDBusVariant.
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(pretty_))));
        return true;
    }

private:
    QVariant pretty_;
};

// The session bus the fake daemon serves on: the one the tests run on, else a private one
// started for this program (set before Qt first opens the session bus).
const std::string& sessionBusAddress(std::string* why) {
    // Static, so that the private bus lives as long as the program, and declared before the
    // address whose initialiser fills it.
    static std::unique_ptr<testing::PrivateSessionBus> own;
    // Runs once per program: later calls return the same address, or the same empty string if no
    // bus could be started.
    static const std::string address = [why] {
        std::string found = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS").toStdString();
        if (!found.empty()) return found;
        own = testing::PrivateSessionBus::start(why);
        if (!own) return std::string();
        qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray::fromStdString(own->address()));
        return own->address();
    }();
    return address;
}

class HostnamedBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        address_ = sessionBusAddress(&why);
        // A fatal failure in SetUp() keeps the test body from running without a bus.
        ASSERT_FALSE(address_.empty()) << "no session bus: " << why;
    }
    // The tests call this before they build the HostnamedHostName, so the daemon is on the bus
    // whenever it is asked.
    void serve(QVariant pretty) {
        object_ = std::make_unique<FakeHostnamed>(std::move(pretty));
        QDBusConnection bus = QDBusConnection::sessionBus();
        ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.hostname1")));
        // The connection does not take ownership, so object_ must outlive the registration.
        ASSERT_TRUE(bus.registerVirtualObject(QStringLiteral("/org/freedesktop/hostname1"), object_.get()));
    }
    void TearDown() override {
        // A test that served nothing has nothing to take back.
        if (!object_) return;
        QDBusConnection bus = QDBusConnection::sessionBus();
        // Ends the registration while object_ is still alive. Releasing the service name
        // afterwards lets the next test claim it, or run with no daemon at all.
        bus.unregisterObject(QStringLiteral("/org/freedesktop/hostname1"));
        bus.unregisterService(QStringLiteral("org.freedesktop.hostname1"));
    }
    // Runs the event loop until the daemon answered (or 10 s of real time passed).
    static bool waitForAnswer(const HostnamedHostName& name) {
        QDeadlineTimer deadline(10000);
        while (!name.daemonAnswered() && !deadline.hasExpired()) {
            // The fake daemon answers from this same thread, so events must keep running: a plain
            // blocking wait would hold up the very reply it waits for.
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        return name.daemonAnswered();
    }

    std::string address_;
    std::unique_ptr<FakeHostnamed> object_;
};

TEST_F(HostnamedBackendTest, ThePrettyNameWins) {
    // The spaces around the name show that the daemon's answer is cleaned like other names.
    serve(QStringLiteral("  Lena 的工作站 "));
    HostnamedHostName name(address_);
    ASSERT_TRUE(waitForAnswer(name));
    EXPECT_EQ(name.localizedName(), std::optional<std::string>("Lena 的工作站"));
}

TEST_F(HostnamedBackendTest, WithoutAPrettyNameTheKernelsNameIsUsed) {
    // A null QString travels as an empty string, which is how hostnamed reports that no pretty
    // name is set.
    serve(QString());
    HostnamedHostName name(address_);
    ASSERT_TRUE(waitForAnswer(name));
    char buffer[256] = {};
    // The buffer is zeroed and its last byte held back, so the name is terminated even when it is
    // cut.
    ASSERT_EQ(::gethostname(buffer, sizeof buffer - 1), 0);
    EXPECT_EQ(name.localizedName(), HostnamedHostName::cleanedName(buffer));
}

TEST_F(HostnamedBackendTest, NoDaemonFallsBackToTheKernelsName) {
    HostnamedHostName name(address_);
    // Nothing was served, so daemonAnswered() must turn true on a failed call too, or this would
    // wait out the ten seconds.
    ASSERT_TRUE(waitForAnswer(name));
    EXPECT_TRUE(name.localizedName().has_value());
}

}  // namespace
}  // namespace nappaw
