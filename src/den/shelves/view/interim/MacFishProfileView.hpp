#pragma once
// The item profile page the festival shelf opens: a paper page naming the item, with its
// back and close actions. A stand-in until the fish economy brings the real page (which
// reads the fish store; this one does not).
#include <QWidget>

#include <functional>
#include <string>

#include "paper/view/PaperEnvironment.hpp"

class QLabel;

namespace nappaw {

class MacFishStore;
class MacTextButton;
class MacRoundButton;

class MacFishProfileView final : public QWidget {
public:
    MacFishProfileView(std::string itemID, std::function<void()> onBack, std::function<void()> onClose,
                       MacFishStore& fish, PaperEnvironment environment, QWidget* parent = nullptr);

    const std::string& itemID() const { return itemID_; }
    MacTextButton& backButton() const { return *back_; }
    MacRoundButton& closeButton() const { return *close_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string itemID_;
    MacTextButton* back_;
    MacRoundButton* close_;
    QLabel* title_;
};

}  // namespace nappaw
