// One Lumaro per session over a private D-Bus daemon: the first start owns the name, a later
// start reopens it and is told to leave, and the name is free again once the first has gone.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>

#include <vector>

#include "linux/DBusSingleInstance.hpp"
#include "linux/probes/PrivateBus.hpp"

namespace nappaw::test {
namespace {

using Claim = DBusSingleInstance::Claim;
using nappaw::testing::PrivateBus;

const QString kService = QStringLiteral("org.lumaro.LumaroTest");

class SingleInstance : public ::testing::Test {
protected:
    void SetUp() override {
        if (bus.address().empty()) GTEST_SKIP() << "dbus-daemon cannot be started here";
    }
    // A connection of its own, as a second process would have.
    QDBusConnection connect(const QString& name) {
        return QDBusConnection::connectToBus(QString::fromStdString(bus.address()), name);
    }
    PrivateBus bus;
};

TEST_F(SingleInstance, TheFirstOwnsTheNameALaterStartReopensItAndLeaves) {
    Claim first = Claim::noBus;
    auto owner = DBusSingleInstance::claim(connect(QStringLiteral("first")), kService, first);
    ASSERT_EQ(first, Claim::first);
    ASSERT_TRUE(owner);
    int reopens = 0;
    owner->onReopen([&] { ++reopens; });

    Claim second = Claim::first;
    auto other = DBusSingleInstance::claim(connect(QStringLiteral("second")), kService, second);
    EXPECT_EQ(second, Claim::another);
    EXPECT_FALSE(other);
    EXPECT_EQ(reopens, 1);

    // Gone: the next start owns the name itself.
    owner.reset();
    Claim third = Claim::noBus;
    auto next = DBusSingleInstance::claim(connect(QStringLiteral("third")), kService, third);
    EXPECT_EQ(third, Claim::first);
    EXPECT_TRUE(next);
}

// A relaunch gives the name up for the new process, and takes it back only while it is free.
TEST_F(SingleInstance, AReleasedNameGoesToTheNextStartAndComesBackOnlyWhenFree) {
    Claim outcome = Claim::noBus;
    auto owner = DBusSingleInstance::claim(connect(QStringLiteral("releasing")), kService, outcome);
    ASSERT_TRUE(owner);
    int reopens = 0;
    owner->onReopen([&] { ++reopens; });
    EXPECT_TRUE(owner->release());

    Claim next = Claim::noBus;
    auto newcomer = DBusSingleInstance::claim(connect(QStringLiteral("newcomer")), kService, next);
    EXPECT_EQ(next, Claim::first);
    EXPECT_EQ(reopens, 0);
    EXPECT_FALSE(owner->reacquire());

    newcomer.reset();
    EXPECT_TRUE(owner->reacquire());
    Claim later = Claim::first;
    auto none = DBusSingleInstance::claim(connect(QStringLiteral("afterBack")), kService, later);
    EXPECT_EQ(later, Claim::another);
    EXPECT_EQ(reopens, 1);
}

// A start given links hands them to the owner in place of Reopen; at most 8 of at most 2 KiB
// each arrive, whether the caller is a start of ours or any other program on the bus.
TEST_F(SingleInstance, ALaterStartHandsItsLinksOverWithinTheLimits) {
    Claim first = Claim::noBus;
    auto owner = DBusSingleInstance::claim(connect(QStringLiteral("owner")), kService, first);
    ASSERT_TRUE(owner);
    int reopens = 0;
    std::vector<QStringList> received;
    owner->onReopen([&] { ++reopens; });
    owner->onOpenURLs([&](const QStringList& urls) { received.push_back(urls); });

    const QString longest = QStringLiteral("pelko-pair://v1/") + QString(2048 - 16, QLatin1Char('a'));
    const QString tooLong = longest + QLatin1Char('a');
    QStringList given{QStringLiteral("pelko-pair://v1/c#k"), tooLong, longest};
    for (int i = 0; i < 9; ++i) given.push_back(QStringLiteral("https://example.org/%1").arg(i));

    Claim second = Claim::first;
    auto none = DBusSingleInstance::claim(connect(QStringLiteral("withLinks")), kService, second, 5000, given);
    EXPECT_EQ(second, Claim::another);
    EXPECT_EQ(reopens, 0);
    ASSERT_EQ(received.size(), 1u);
    QStringList expected{QStringLiteral("pelko-pair://v1/c#k"), longest};
    for (int i = 0; i < 6; ++i) expected.push_back(QStringLiteral("https://example.org/%1").arg(i));
    EXPECT_EQ(received[0], expected);

    // Another program calling the method directly is held to the same limits.
    QDBusConnection stranger = connect(QStringLiteral("stranger"));
    QDBusMessage call = QDBusMessage::createMethodCall(kService, QString::fromLatin1(DBusSingleInstance::kObjectPath),
                                                       QStringLiteral("org.lumaro.Lumaro"), QStringLiteral("OpenURLs"));
    call << QStringList{tooLong, tooLong};
    EXPECT_EQ(stranger.call(call, QDBus::BlockWithGui, 5000).type(), QDBusMessage::ReplyMessage);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_TRUE(received[1].isEmpty());
}

TEST_F(SingleInstance, WithoutABusEveryStartRunsAlone) {
    Claim outcome = Claim::first;
    auto none = DBusSingleInstance::claim(
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/lumaro-bus"), QStringLiteral("nobus")),
        kService, outcome);
    EXPECT_EQ(outcome, Claim::noBus);
    EXPECT_FALSE(none);
}

// A name held by a program that does not answer Reopen: this start is not told to leave.
TEST_F(SingleInstance, AnOwnerThatDoesNotAnswerLetsThisStartRun) {
    QDBusConnection squatter = connect(QStringLiteral("squatter"));
    ASSERT_TRUE(squatter.registerService(kService));
    Claim outcome = Claim::first;
    auto none = DBusSingleInstance::claim(connect(QStringLiteral("late")), kService, outcome, 2000);
    EXPECT_EQ(outcome, Claim::noBus);
    EXPECT_FALSE(none);
}

}  // namespace
}  // namespace nappaw::test
