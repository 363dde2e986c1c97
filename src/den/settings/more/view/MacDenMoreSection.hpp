#pragma once
// The settings page's "more" tab: the group of general rows (display language, how to play,
// software update, share, usage statistics, about and legal, erase) stacked with no spacing, then,
// 14 points below, the one-line footer. Every row but the language row is made by its owner through
// a maker here, so this folder links none of them; a missing maker (or one that returns null)
// leaves its row out.
#include <functional>

#include <QWidget>

#include "paper/view/PaperEnvironment.hpp"

class QLabel;

namespace nappaw {

class MacCalmRow;
class MacLanguageManager;

class MacDenMoreSection final : public QWidget {
public:
    // Builds one row (or block) parented to `parent`.
    using RowMaker = std::function<QWidget*(QWidget* parent)>;

    struct Services {
        // The process's one language manager; outlives the section.
        MacLanguageManager& language;
        PaperEnvironment environment;
        RowMaker makeHowToPlay;  // shown with 12 points above and below
        RowMaker makeUpdateRow;  // shown with 6 points above and below
        RowMaker makeShareRow;
        RowMaker makeStatisticsRow;
        RowMaker makeAboutRow;
        RowMaker makeEraseRow;
    };

    explicit MacDenMoreSection(Services services, QWidget* parent = nullptr);
    ~MacDenMoreSection() override;

    // The group of rows (without the footer) and its parts.
    QWidget& group() const { return *group_; }
    MacCalmRow& languageRow() const { return *languageRow_; }
    QLabel& footer() const { return *footer_; }

private:
    QWidget* group_ = nullptr;
    MacCalmRow* languageRow_ = nullptr;
    QLabel* footer_ = nullptr;
};

// The settings page's maker for the "more" tab (MacSettingsPage::Services::makeMoreSection). Each
// call builds a fresh section from a copy of `services`.
std::function<QWidget*(QWidget* parent)> settingsMoreSectionMaker(MacDenMoreSection::Services services);

}  // namespace nappaw
