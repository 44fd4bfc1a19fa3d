#include "windows/UserPopup.h"

#include "core/client/Data.h"
#include "core/client/UserActions.h"
#include "platform/vcl/Codec.h"
#include "platform/vcl/Dialogs.h"

#include <QPointer>
#include <QWidget>

namespace userpopup {

void AskAndIgnore(QWidget *asker, const QByteArray &target) {
    if (!DM || target.isEmpty() || target == DM->OwnName)
        return;
    // A copy: the window's target may change while the question is open.
    const QByteArray name = target;
    QPointer<QWidget> self(asker);
    if (!vcl::AskInformation(
            vcl::DialogKind::InformationYesNo,
            QStringLiteral("Add user %1 to ignore list?").arg(vcl::FromAnsi(name))))
        return;
    if (self && DM)
        useractions::IgnoreUser(*DM, name);
}

} // namespace userpopup
