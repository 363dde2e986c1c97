#pragma once
// A settings row: a symbol in a 28-point column (so stacked rows line up), the title with
// an optional subtitle under it taking all remaining width, and a trailing control supplied
// by the caller, 10 points above and below, at least 48 high. Destructive rows colour the
// symbol and title red; the subtitle stays soft ink and wraps to as many lines as it needs.
// MacCalmDivider is the 1.5-point hairline between rows.
#include <optional>
#include <string>

#include <QWidget>

#include "paper/view/PaperEnvironment.hpp"

class QLabel;
class QHBoxLayout;

namespace nappaw {

class MacCalmRow final : public QWidget {
public:
    // trailing: any widget (a switch, a chevron, a value, a button), reparented into the row
    // and, when it has no spoken name of its own, named by the title; none leaves the title
    // column the whole width.
    MacCalmRow(std::string icon, std::string title, std::optional<std::string> subtitle, bool isDestructive,
               QWidget* trailing, PaperEnvironment environment, QWidget* parent = nullptr);

    void setSubtitle(std::optional<std::string> subtitle);
    void setDestructive(bool destructive);

    const std::string& icon() const { return icon_; }
    bool isDestructive() const { return isDestructive_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* subtitleLabel() const { return subtitle_; }  // hidden without a subtitle
    QWidget* iconView() const { return iconView_; }
    QWidget* trailing() const { return trailing_; }

private:
    void applyColours();

    std::string icon_;
    bool isDestructive_;
    PaperEnvironment environment_;
    QWidget* iconView_;
    QLabel* title_;
    QLabel* subtitle_;
    QWidget* trailing_;
};

class MacCalmDivider final : public QWidget {
public:
    explicit MacCalmDivider(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace nappaw
