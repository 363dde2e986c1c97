#pragma once
// The more tab's general rows as widgets: the how-to-play block, the share row, the usage
// statistics row and the about row. Each keeps the rows' model alive while it is shown and
// draws again when what it reads is published anew.
#include <memory>

#include <QWidget>

#include "base/Published.hpp"
#include "den/settings/general/DenGeneralRows.hpp"
#include "paper/view/PaperEnvironment.hpp"

class QLabel;

namespace nappaw {

class MacCalmRow;
class MacGeneralCapsuleButton;
class MacSquishSwitch;
class MacTextButton;

// The question-mark symbol, then the title, the paragraph that names the chosen keys and
// the three repair buttons.
class MacDenHowToPlayBlock final : public QWidget {
public:
    MacDenHowToPlayBlock(std::shared_ptr<DenGeneralRows> rows, PaperEnvironment environment, QWidget* parent = nullptr);
    ~MacDenHowToPlayBlock() override;

    QLabel* titleLabel() const { return title_; }
    QLabel* paragraphLabel() const { return paragraph_; }
    MacGeneralCapsuleButton* replayButton() const { return replay_; }
    MacGeneralCapsuleButton* resetTreeButton() const { return resetTree_; }
    MacGeneralCapsuleButton* wandTutorialButton() const { return wandTutorial_; }
    // Null when the den cannot open that window.
    MacGeneralCapsuleButton* howToPlayWindowButton() const { return howToPlayWindow_; }
    MacGeneralCapsuleButton* desktopSettingsWindowButton() const { return desktopSettingsWindow_; }

private:
    std::shared_ptr<DenGeneralRows> rows_;
    QLabel* title_;
    QLabel* paragraph_;
    MacGeneralCapsuleButton* replay_;
    MacGeneralCapsuleButton* resetTree_;
    MacGeneralCapsuleButton* wandTutorial_;
    MacGeneralCapsuleButton* howToPlayWindow_ = nullptr;
    MacGeneralCapsuleButton* desktopSettingsWindow_ = nullptr;
    Subscription keySub_;
};

// "推荐给朋友": copies the download link; the button confirms for 3 s. Disabled when the
// build names no website.
class MacDenShareRow final : public QWidget {
public:
    MacDenShareRow(std::shared_ptr<DenGeneralRows> rows, PaperEnvironment environment, QWidget* parent = nullptr);
    ~MacDenShareRow() override;

    MacCalmRow* row() const { return row_; }
    MacTextButton* copyButton() const { return button_; }

private:
    std::shared_ptr<DenGeneralRows> rows_;
    MacCalmRow* row_;
    MacTextButton* button_;
    Subscription copiedSub_;
};

// "匿名使用统计": the switch shows the stored opt-in (read again each time the row comes on
// screen) and hands each flip to the metrics preferences.
class MacDenStatisticsRow final : public QWidget {
public:
    MacDenStatisticsRow(std::shared_ptr<DenGeneralRows> rows, PaperEnvironment environment, QWidget* parent = nullptr);
    ~MacDenStatisticsRow() override;

    MacCalmRow* row() const { return row_; }
    MacSquishSwitch* metricsSwitch() const { return switch_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::shared_ptr<DenGeneralRows> rows_;
    MacCalmRow* row_;
    MacSquishSwitch* switch_;
};

// "关于 Lumaro": the version line, the terms and privacy links (disabled when the build
// names no page) and "查看", which shows the About window.
class MacDenAboutRow final : public QWidget {
public:
    MacDenAboutRow(std::shared_ptr<DenGeneralRows> rows, PaperEnvironment environment, QWidget* parent = nullptr);
    ~MacDenAboutRow() override;

    MacCalmRow* row() const { return row_; }
    MacGeneralCapsuleButton* termsLink() const { return terms_; }
    MacGeneralCapsuleButton* privacyLink() const { return privacy_; }
    MacTextButton* showAboutButton() const { return showAbout_; }

private:
    std::shared_ptr<DenGeneralRows> rows_;
    MacCalmRow* row_;
    MacGeneralCapsuleButton* terms_;
    MacGeneralCapsuleButton* privacy_;
    MacTextButton* showAbout_;
};

}  // namespace nappaw
