#pragma once
// The stretch window's content: the pet on its mat (the session's follow-clip frame), its
// line, the repetition count with the current move's caption, a hint and the buttons of
// the phase. Everything shown comes from the session; every button calls the session or
// onClose. Return triggers the default button (ready: start, completed: close); the space
// bar counts a repetition while the set runs.
#include <functional>
#include <optional>
#include <vector>

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QWidget>

#include "base/Published.hpp"
#include "paper/view/PaperEnvironment.hpp"

class QLabel;
class QAbstractButton;

namespace nappaw {

class MacStretchSession;
class ResourceFolder;

class MacStretchView final : public QWidget {
public:
    static constexpr double kWidthPt = 440;
    static constexpr double kHeightPt = 640;

    // bundle (optional) holds the paper image "Diz77PaperBG.png". paper: what the kit's
    // buttons read (their springs, reduce motion, press feedback); its bundle defaults to
    // `bundle`.
    MacStretchView(MacStretchSession& session, std::function<void()> onClose, double heroSizePt,
                   const ResourceFolder* bundle = nullptr, QWidget* parent = nullptr, PaperEnvironment paper = {});
    ~MacStretchView() override;

    // "再来一组": a fresh set, only when the set is completed and the window shows the session.
    void startAgain();

    // What a person sees, for tests and accessibility.
    QString countText() const;
    QString unitText() const;
    std::optional<QString> hintText() const;
    std::optional<QString> lineText() const;
    QString primaryTitle() const;
    QString secondaryTitle() const;
    QAbstractButton* primaryButton() const { return primary_; }
    QAbstractButton* secondaryButton() const { return secondary_; }
    // The card's fill now (mint while the goal flashes, pink otherwise).
    QColor cardColour() const;
    // Where the card and the pet's frame stand in the view (the frame: empty when none).
    QRect cardRect() const;
    QRectF frameRect() const;
    // The font the count is drawn in.
    QFont countFont() const;
    double heroSizePt() const { return heroSizePt_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    class Picture;
    class Card;
    class CountRow;

    void refresh();
    void primaryAction();
    void secondaryAction();

    MacStretchSession& session_;
    std::function<void()> onClose_;
    double heroSizePt_;
    QPixmap paper_;
    Picture* picture_ = nullptr;
    QLabel* line_ = nullptr;
    Card* card_ = nullptr;
    CountRow* countRow_ = nullptr;
    QLabel* hint_ = nullptr;
    QAbstractButton* primary_ = nullptr;
    QAbstractButton* secondary_ = nullptr;
    std::vector<Subscription> subscriptions_;
};

}  // namespace nappaw
