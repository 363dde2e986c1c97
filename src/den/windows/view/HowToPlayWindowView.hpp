#pragma once
// The how-to-play window's page: a header with the title and a close button,
// then in a scrolling column of exactly 420 × 470 the five explaining rows, the
// 10-second wand button and the two replay buttons. The two rows that name keys
// follow the wand key as it changes; the wand button's title is read when the
// page is built and whenever it is shown.
#include <functional>
#include <memory>
#include <vector>

#include <QWidget>

#include "base/Published.hpp"
#include "den/windows/MacHowToPlay.hpp"
#include "paper/view/PaperEnvironment.hpp"

class QScrollArea;

namespace nappaw {

class MacCalmRow;
class MacInkButton;
class MacRoundButton;
class MacTextButton;

class HowToPlayWindowView final : public QWidget {
public:
    // The world outlives the view. dismiss: what closing means (empty: closes the
    // window the view is in).
    HowToPlayWindowView(MacHowToPlayWorld& world, PaperEnvironment environment, std::function<void()> dismiss = {},
                        QWidget* parent = nullptr);
    ~HowToPlayWindowView() override;

    MacHowToPlay& model() { return *model_; }
    void refresh();

    MacRoundButton* closeButton() const { return close_; }
    const std::vector<MacCalmRow*>& rows() const { return rows_; }
    MacInkButton* wandButton() const { return wand_; }
    MacTextButton* replayButton() const { return replay_; }
    MacTextButton* tutorialButton() const { return tutorial_; }
    QScrollArea* scrollArea() const { return scroll_; }

    // A top-level window holding the view (deleted when closed), as the
    // "mac-how-to-play" scene builds it.
    static QWidget* makeWindow(MacHowToPlayWorld& world, PaperEnvironment environment);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void dismiss();

    std::function<void()> dismiss_;
    std::unique_ptr<MacHowToPlay> model_;
    MacRoundButton* close_ = nullptr;
    std::vector<MacCalmRow*> rows_;
    MacInkButton* wand_ = nullptr;
    MacTextButton* replay_ = nullptr;
    MacTextButton* tutorial_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    Subscription keySub_;
};

}  // namespace nappaw
