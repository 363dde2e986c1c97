/*
 * Builds the more tab as one column: a group of rows, the footer under it, and a stretch that
 * takes the spare height. The constructor walks kRows, so that table decides the order, while the
 * switch ties each entry to its maker in Services. Makers are called once, during construction; a
 * row that comes back null is skipped. settingsMoreSectionMaker wraps the same services in a
 * closure, so that the page can build a new section whenever the tab is opened.
 */
#include "den/settings/more/view/MacDenMoreSection.hpp"

#include <utility>

#include <QLabel>
#include <QVBoxLayout>

#include "den/settings/more/MacDenMoreGroup.hpp"
#include "menubar/language/view/MacLanguagePickerControl.hpp"
#include "paper/MacType.hpp"
#include "paper/PaperInk.hpp"
#include "paper/view/MacCalmRow.hpp"
#include "paper/view/PaperStyle.hpp"

namespace nappaw {
namespace {

// A made row with its vertical padding; none when its maker is missing or made nothing.
QWidget* paddedRow(const MacDenMoreSection::RowMaker& maker, double paddingPt, QWidget* parent) {
    if (!maker) return nullptr;
    // Without padding the maker's widget is used as it is, null included, and no box is put around
    // it.
    if (paddingPt <= 0) return maker(parent);
    auto* box = new QWidget(parent);
    // The box has to exist first, because the maker parents its row to it; it is deleted again
    // when no row comes back.
    QWidget* row = maker(box);
    if (!row) {
        delete box;
        return nullptr;
    }
    auto* column = new QVBoxLayout(box);
    // The padding counts twice in the height: 12 makes the box 24 taller than its row.
    const int padding = static_cast<int>(paddingPt);
    column->setContentsMargins(0, padding, 0, padding);
    column->setSpacing(0);
    column->addWidget(row);
    return box;
}

}  // namespace

MacDenMoreSection::MacDenMoreSection(Services services, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("moreSection"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(static_cast<int>(MacDenMoreGroup::kFooterSpacingPt));

    group_ = new QWidget(this);
    group_->setObjectName(QStringLiteral("moreGroup"));
    auto* rows = new QVBoxLayout(group_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (const auto& placement : MacDenMoreGroup::kRows) {
        QWidget* row = nullptr;
        switch (placement.row) {
            case MacDenMoreGroup::Row::language:
                // Built here from the language manager and the environment; its padding entry in
                // kRows is not applied.
                languageRow_ = makeLanguageRow(services.language, services.environment, group_);
                row = languageRow_;
                break;
            case MacDenMoreGroup::Row::howToPlay:
                row = paddedRow(services.makeHowToPlay, placement.verticalPaddingPt, group_);
                break;
            case MacDenMoreGroup::Row::update:
                row = paddedRow(services.makeUpdateRow, placement.verticalPaddingPt, group_);
                break;
            case MacDenMoreGroup::Row::share:
                row = paddedRow(services.makeShareRow, placement.verticalPaddingPt, group_);
                break;
            case MacDenMoreGroup::Row::statistics:
                row = paddedRow(services.makeStatisticsRow, placement.verticalPaddingPt, group_);
                break;
            case MacDenMoreGroup::Row::about:
                row = paddedRow(services.makeAboutRow, placement.verticalPaddingPt, group_);
                break;
            case MacDenMoreGroup::Row::erase:
                row = paddedRow(services.makeEraseRow, placement.verticalPaddingPt, group_);
                break;
        }
        // A skipped row leaves no gap, as the layout has no spacing and gets no item for it.
        if (row) rows->addWidget(row);
    }
    stack->addWidget(group_);

    footer_ = new QLabel(paperText(MacDenMoreGroup::footerText()), this);
    footer_->setObjectName(QStringLiteral("moreFooter"));
    footer_->setWordWrap(true);
    footer_->setFont(paperQFont(MacType::caption));
    QPalette palette = footer_->palette();
    palette.setColor(QPalette::WindowText, paperColor(PaperInk::inkSoft));
    footer_->setPalette(palette);
    footer_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    stack->addWidget(footer_);
    // Takes the height left over, so the group and footer stay at the top.
    stack->addStretch(1);
}

MacDenMoreSection::~MacDenMoreSection() = default;

std::function<QWidget*(QWidget* parent)> settingsMoreSectionMaker(MacDenMoreSection::Services services) {
    // The closure owns its copy of the services and can be called many times, but language is a
    // reference, so every copy points to the same manager.
    return [services = std::move(services)](QWidget* parent) -> QWidget* {
        return new MacDenMoreSection(services, parent);
    };
}

}  // namespace nappaw
