// The Linux relaunch over a private session bus and real processes: the single-instance name is
// free while the new process starts, the new process gets the command's arguments, and a start that
// fails takes the name back.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "linux/DBusSingleInstance.hpp"
#include "linux/QtAppRelauncher.hpp"
#include "linux/probes/PrivateBus.hpp"

namespace nappaw::test {
namespace {

using Claim = DBusSingleInstance::Claim;
using nappaw::testing::PrivateBus;
using nappaw::testing::spinUntil;

const QString kService = QStringLiteral("org.lumaro.LumaroRelaunchTest");

class Relaunch : public ::testing::Test {
protected:
    void SetUp() override {
        if (bus.address().empty()) GTEST_SKIP() << "dbus-daemon cannot be started here";
        Claim outcome = Claim::noBus;
        owner = DBusSingleInstance::claim(connect(QStringLiteral("owner")), kService, outcome);
        ASSERT_EQ(outcome, Claim::first);
        owner->onReopen([this] { ++reopens; });
    }
    // Connection names are per process, and each test has a daemon of its own.
    QDBusConnection connect(const QString& name) {
        static int made = 0;
        return QDBusConnection::connectToBus(QString::fromStdString(bus.address()), name + QString::number(++made));
    }
    // Whether the name is free: asked by a connection of its own, as a new process would.
    bool nameIsFree() {
        QDBusConnection probe = connect(QStringLiteral("probe"));
        return !probe.interface()->isServiceRegistered(kService).value();
    }

    PrivateBus bus;
    std::unique_ptr<DBusSingleInstance> owner;
    int reopens = 0;
};

TEST_F(Relaunch, StartsTheCommandWithItsArgumentsAfterGivingTheNameUp) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString out = dir.filePath(QStringLiteral("started"));
    // The child writes its arguments, one per line; "$ *" stays an argument, never a command.
    QtAppRelauncher relauncher(
        owner.get(), QtAppRelauncher::Command{QStringLiteral("/bin/sh"),
                                              {QStringLiteral("-c"), QStringLiteral("printf '%s\\n' \"$@\" > \"$0\""),
                                               out, QStringLiteral("--flag"), QStringLiteral("$ *")}});
    int answers = 0;
    bool started = false;
    relauncher.startNewInstance([&](bool ok) {
        ++answers;
        started = ok;
    });
    EXPECT_EQ(answers, 1);
    EXPECT_TRUE(started);
    EXPECT_TRUE(nameIsFree());
    const auto written = [&] {
        QFile file(out);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    EXPECT_TRUE(spinUntil([&] { return written() == QStringLiteral("--flag\n$ *\n"); })) << written().toStdString();

    // The new process owns the name; this one only quits.
    Claim next = Claim::noBus;
    auto newcomer = DBusSingleInstance::claim(connect(QStringLiteral("newcomer")), kService, next);
    EXPECT_EQ(next, Claim::first);
    EXPECT_EQ(reopens, 0);

    int quits = 0;
    QtAppRelauncher quitting(owner.get(), std::nullopt, [&] { ++quits; });
    quitting.quit();
    EXPECT_EQ(quits, 1);
}

TEST_F(Relaunch, AFailedStartTakesTheNameBack) {
    QtAppRelauncher relauncher(owner.get(),
                               QtAppRelauncher::Command{QStringLiteral("/nonexistent/lumaro-relaunch"), {}});
    bool started = true;
    relauncher.startNewInstance([&](bool ok) { started = ok; });
    EXPECT_FALSE(started);
    EXPECT_FALSE(nameIsFree());

    // A later start still reopens this process.
    Claim later = Claim::first;
    auto none = DBusSingleInstance::claim(connect(QStringLiteral("later")), kService, later);
    EXPECT_EQ(later, Claim::another);
    EXPECT_EQ(reopens, 1);
}

TEST(RelaunchWithoutBus, StartsAndFailsWithoutAName) {
    QtAppRelauncher good(nullptr, QtAppRelauncher::Command{QStringLiteral("/bin/true"), {}});
    QtAppRelauncher bad(nullptr, QtAppRelauncher::Command{QString(), {}});
    std::optional<bool> first;
    std::optional<bool> second;
    good.startNewInstance([&](bool ok) { first = ok; });
    bad.startNewInstance([&](bool ok) { second = ok; });
    EXPECT_EQ(first, std::optional<bool>(true));
    EXPECT_EQ(second, std::optional<bool>(false));
}

}  // namespace
}  // namespace nappaw::test
