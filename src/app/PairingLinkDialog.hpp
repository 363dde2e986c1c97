#pragma once
// The question a pairing link opened from outside asks before anything is sent: joining
// replaces this computer's account, so only a link the user just opened should go on.
#include <QString>

#include <functional>

namespace nappaw {

struct PairingLinkDialogTexts {
    QString title;
    QString message;
    QString join;
    QString cancel;
};
PairingLinkDialogTexts pairingLinkDialogTexts();

// Shows the question (application-modal, in front) and returns at once; `answer` runs once
// when it closes: true only for "加入". "取消" is the default button and Escape's.
void askAboutPairingLink(std::function<void(bool join)> answer);

}  // namespace nappaw
