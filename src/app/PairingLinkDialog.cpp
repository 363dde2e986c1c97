#include "app/PairingLinkDialog.hpp"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QWindow>

#include "base/Text.hpp"

namespace nappaw {

namespace {
QString text(std::string_view value, std::string_view comment) {
    return QString::fromStdString(localized(value, comment));
}
// The app's own managed window that stays above the others (the first-run welcome), when
// one shows: the question is modal to the whole app, so under that window it could be
// neither seen nor answered. The desktop panel is not one: it takes no focus and no clicks.
QWidget* aboveAppWindow() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && !w->isMinimized() && w->windowType() == Qt::Tool &&
            (w->windowFlags() & Qt::WindowStaysOnTopHint))
            return w;
    }
    return nullptr;
}

}  // namespace

PairingLinkDialogTexts pairingLinkDialogTexts() {
    return PairingLinkDialogTexts{
        .title = text("用配对链接加入账号？", "配对链接确认框标题"),
        .message = text("这条链接会让这台电脑加入另一台设备的账号，并换掉这台电脑现在的账号。只有你自己刚刚打开了它才继续。",
                        "配对链接确认框说明"),
        .join = text("加入", "配对链接确认框加入按钮"),
        .cancel = text("取消", "取消按钮"),
    };
}

void askAboutPairingLink(std::function<void(bool join)> answer) {
    const PairingLinkDialogTexts texts = pairingLinkDialogTexts();
    auto* box = new QMessageBox();
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("pairingLinkQuestion"));
    box->setIcon(QMessageBox::Question);
    box->setWindowModality(Qt::ApplicationModal);
    box->setWindowTitle(texts.title);
    box->setText(texts.title);
    box->setInformativeText(texts.message);
    QPushButton* join = box->addButton(texts.join, QMessageBox::AcceptRole);
    QPushButton* cancel = box->addButton(texts.cancel, QMessageBox::RejectRole);
    join->setObjectName(QStringLiteral("join"));
    cancel->setObjectName(QStringLiteral("cancel"));
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    // Closed by a button, Escape or the window's close box: answered exactly once.
    QObject::connect(box, &QDialog::finished, box, [box, join, answer = std::move(answer)](int) {
        if (answer) answer(box->clickedButton() == join);
    });
    // Above the welcome, and kept there by the window manager as its transient.
    QWidget* above = aboveAppWindow();
    if (above) box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box->winId();
    if (above && above->windowHandle() && box->windowHandle())
        box->windowHandle()->setTransientParent(above->windowHandle());
    box->show();
    box->raise();
    box->activateWindow();
}

}  // namespace nappaw
