// The "more" tab offscreen: the rows in order from their makers with their padding, the language
// row first with its live explanation, and the footer under the group.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLayout>

#include "base/Defaults.hpp"
#include "den/settings/more/view/MacDenMoreSection.hpp"
#include "menubar/language/MacLanguageManager.hpp"
#include "paper/view/MacCalmRow.hpp"
#include "platform/fake/FakeAppRelauncher.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "support/QtWidgetTesting.hpp"

namespace nappaw::test {
namespace {

// Holds what the section's services refer to. A test declares the rig before the section, so the
// section is destroyed first.
struct MoreRig {
    MemoryDefaults standard;
    ManualRunLoop loop;
    FakeAppRelauncher relauncher;
    // Built from the three members above it. Members are initialised in the order of their
    // declaration, so this one has to stay below them.
    MacLanguageManager language{{.standard = standard, .runLoop = loop, .relauncher = &relauncher}};

    // A fixed-height placeholder row named after its maker.
    static MacDenMoreSection::RowMaker row(const char* name, int heightPt = 40) {
        // Captures the pointer and not the text, so the name must outlive the maker; the callers
        // pass string literals. The object name set inside is what inSection() searches for.
        return [name, heightPt](QWidget* parent) -> QWidget* {
            auto* widget = new QLabel(QString::fromLatin1(name), parent);
            widget->setObjectName(QString::fromLatin1(name));
            widget->setFixedHeight(heightPt);
            return widget;
        };
    }
    MacDenMoreSection::Services services() {
        return {.language = language,
                .environment = {&loop, nullptr, nullptr, nullptr},
                .makeHowToPlay = row("howToPlay"),
                .makeUpdateRow = row("update"),
                .makeShareRow = row("share"),
                .makeStatisticsRow = row("statistics"),
                .makeAboutRow = row("about"),
                .makeEraseRow = row("erase")};
    }
};

// Gives a row's rectangle in the section's coordinates, however deeply the row is nested. A name
// that is not found gives a null QRect, with top 0 and bottom -1, so a missing row shows up as
// wrong geometry in the expectations and not as a crash.
QRect inSection(QWidget& section, const char* name) {
    QWidget* widget = section.findChild<QWidget*>(QString::fromLatin1(name));
    if (!widget) return {};
    return QRect(widget->mapTo(&section, QPoint(0, 0)), widget->size());
}

TEST(DenMoreSection, RowsInOrderWithTheirPaddingThenTheFooter) {
    MoreRig rig;
    // Made with a null parent, so no Qt parent owns the section and the unique_ptr has to delete
    // it.
    std::unique_ptr<QWidget> section(settingsMoreSectionMaker(rig.services())(nullptr));
    // The maker returns a plain QWidget. The cast to a reference throws if the widget is of
    // another type, which fails the test at this line.
    auto& more = dynamic_cast<MacDenMoreSection&>(*section);
    more.resize(640, more.sizeHint().height());
    more.show();
    // Lets the pending show and layout events run, so that the positions read below are the final
    // ones.
    QApplication::processEvents();

    const QRect language(more.languageRow().mapTo(&more, QPoint(0, 0)), more.languageRow().size());
    const QRect howToPlay = inSection(more, "howToPlay");
    const QRect update = inSection(more, "update");
    const QRect share = inSection(more, "share");
    const QRect statistics = inSection(more, "statistics");
    const QRect about = inSection(more, "about");
    const QRect erase = inSection(more, "erase");
    EXPECT_EQ(language.top(), 0);
    // QRect::bottom() is top plus height minus 1, so adding 1 gives the first pixel below the row.
    // The remaining number is the padding between the rows.
    EXPECT_EQ(howToPlay.top(), language.bottom() + 1 + 12);
    // The lower padding of one row and the upper padding of the next add up: with howToPlay at y
    // and 40 high, update starts at y + 40 + 12 + 6 = y + 58. After its own 40 and a gap of 6,
    // share starts at y + 104, and the rows from there to erase follow without a gap.
    EXPECT_EQ(update.top(), howToPlay.bottom() + 1 + 12 + 6);
    EXPECT_EQ(share.top(), update.bottom() + 1 + 6);
    EXPECT_EQ(statistics.top(), share.bottom() + 1);
    EXPECT_EQ(about.top(), statistics.bottom() + 1);
    EXPECT_EQ(erase.top(), about.bottom() + 1);
    EXPECT_EQ(erase.width(), 640);

    const QRect footer(more.footer().mapTo(&more, QPoint(0, 0)), more.footer().size());
    EXPECT_EQ(footer.top(), erase.bottom() + 1 + 14);
    EXPECT_EQ(more.footer().text(), QStringLiteral("只看键鼠空了几秒，不记按键，不要辅助功能权限。关闭"
                                                   "本窗口后会退出任务栏，只留托盘图标。"));
}

// Covers both ways a row can be absent, an empty maker and a maker that returns null, and then the
// language row's text as the choice changes.
TEST(DenMoreSection, LanguageRowExplainsTheChoiceAndMissingRowsAreLeftOut) {
    MoreRig rig;
    auto services = rig.services();
    services.makeUpdateRow = nullptr;
    services.makeShareRow = [](QWidget*) -> QWidget* { return nullptr; };
    MacDenMoreSection more(services);
    more.resize(640, more.sizeHint().height());
    more.show();
    QApplication::processEvents();
    EXPECT_EQ(more.findChild<QWidget*>(QStringLiteral("update")), nullptr);
    // Counts layout items and not just widgets, so a spacer or an empty wrapper left behind for a
    // missing row would fail here too.
    EXPECT_EQ(more.group().layout()->count(),
              5);  // language, how to play, statistics, about, erase

    MacCalmRow& row = more.languageRow();
    EXPECT_EQ(row.titleLabel()->text(), QStringLiteral("显示语言"));
    EXPECT_EQ(row.subtitleLabel()->text(), QStringLiteral("支持 14 种语言，切换后重启 Lumaro 生效。"));
    // The same label is read before and after each selection, with no events processed in between,
    // so the row has to update its text in place and at once.
    rig.language.select("en");
    EXPECT_EQ(row.subtitleLabel()->text(), QStringLiteral("已保存语言设置，重新打开 Lumaro 后生效。"));
    // Taking the choice back brings the first text back; the saved message must not stay behind.
    rig.language.select(std::nullopt);
    EXPECT_EQ(row.subtitleLabel()->text(), QStringLiteral("支持 14 种语言，切换后重启 Lumaro 生效。"));
}

}  // namespace
}  // namespace nappaw::test
