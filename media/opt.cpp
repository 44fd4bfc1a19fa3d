/*
 * Lets the user open the camera's own dialogs, set the capture speed, edit the camera settings and
 * stop the preview. ShowOptForm stores the room window's name and the folder, and the handlers
 * look the room up again through Room instead of keeping a pointer. Speed and settings are stored
 * in files under the folder and also passed to the running room. User actions run through guarded
 * handlers.
 */
#include "media/opt.h"

#include "core/client/DataWindows.h"
#include "core/client/pub.h"
#include "core/ui/DialogKit.h"
#include "core/wire/Guard.h"
#include "media/GraphConfigForm.h"
#include "media/VCap.h"
#include "platform/vcl/Application.h"

#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace {

constexpr const char *kFormName = "OptForm";

} // namespace

void TCloseUpComboBox::hidePopup() {
    QComboBox::hidePopup();
    // The box takes the clicked item only after its list has closed: the close-up is reported
    // once that is done, so that it sees the choice.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Tested when the queued call runs, not when the list closes. The box is the call's
            // context, so deleting the box cancels it.
            if (OnCloseUp)
                GuardHandler("camera configuration: speed box", [this] { OnCloseUp(); });
        },
        Qt::QueuedConnection);
}

TOptForm::TOptForm(QWidget *parent) : QWidget(parent) {
    setObjectName(kFormName);
    setWindowTitle(QStringLiteral("Camera Configuration"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // This window does not keep the application running once the other windows are closed.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(161, 327);

    Label1 = new QLabel(QStringLiteral("Device Dialogs"), this);
    Label1->setObjectName("Label1");
    Label1->setGeometry(8, 6, 145, 18);
    DialogBox = new QListWidget(this);
    DialogBox->setObjectName("DialogBox");
    DialogBox->setGeometry(8, 26, 145, 166);
    Label2 = new QLabel(QStringLiteral("Capture\nspeed"), this);
    Label2->setObjectName("Label2");
    Label2->setGeometry(8, 198, 58, 36);
    SBox = new TCloseUpComboBox(this);
    SBox->setObjectName("SBox");
    // The entry at index i stands for speed i + 1; loading, saving and the timer interval all rely
    // on this.
    for (int i = 1; i <= kMaxVideoSpeed; ++i)
        SBox->addItem(QString::number(i));
    SBox->setGeometry(68, 203, 52, 26);
    Label3 = new QLabel(QStringLiteral("cps"), this);
    Label3->setObjectName("Label3");
    Label3->setGeometry(126, 207, 30, 18);
    Button3 = new QPushButton(QStringLiteral("Close Camera"), this);
    Button3->setObjectName("Button3");
    Button3->setGeometry(8, 240, 145, 26);
    Button1 = new QPushButton(QStringLiteral("Set Camera"), this);
    Button1->setObjectName("Button1");
    Button1->setGeometry(8, 268, 145, 26);
    Button2 = new QPushButton(QStringLiteral("Close"), this);
    Button2->setObjectName("Button2");
    Button2->setGeometry(8, 296, 145, 26);

    SBox->OnCloseUp = [this] { SBoxCloseUp(); };
    connect(DialogBox, &QListWidget::itemDoubleClicked, this,
            GuardedSlot("camera configuration: dialog", this, &TOptForm::DialogBoxDblClick));
    connect(Button1, &QPushButton::clicked, this,
            GuardedSlot("camera configuration: set camera", this, &TOptForm::Button1Click));
    connect(Button3, &QPushButton::clicked, this,
            GuardedSlot("camera configuration: close camera", this, &TOptForm::Button3Click));
    connect(Button2, &QPushButton::clicked, this,
            GuardedSlot("camera configuration: close", this, &TOptForm::Button2Click));
    dialogkit::CentreOnDesktop(this);
}

void TOptForm::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    GuardHandler("camera configuration: show", [this] { FormShow(); });
}

ICamConfigRoom *TOptForm::Room() const {
    // Null when no such window exists or the room has been left. The pointer is good for the
    // current handler only and must be fetched again after anything that runs an event loop.
    ICamConfigRoom *room = FindWindow<ICamConfigRoom>(RoomFormName);
    return room && !room->RoomClosed() ? room : nullptr;
}

void TOptForm::FormShow() {
    // Without a readable speed the box goes to "1". A speed of 4 selects index 3, and one out of
    // range leaves the box as it was.
    const std::optional<int> speed = ReadVideoSpeedFile(Folder);
    if (!speed)
        SBox->setCurrentIndex(0);
    else if (*speed >= kMinVideoSpeed && *speed <= kMaxVideoSpeed)
        SBox->setCurrentIndex(*speed - 1);
    if (ICamConfigRoom *room = Room()) {
        // Cleared first so that showing the window again does not list the dialogs twice. Without
        // a room the old entries stay.
        DialogBox->clear();
        room->FillCamDialogs();
    }
}

void TOptForm::SBoxCloseUp() {
    const int index = SBox->currentIndex();
    if (index < 0)
        return;
    // The speed is saved even when the room has gone. A failed write is reported, but the running
    // timer still gets the new interval.
    if (!SaveVideoSpeed(Folder, index + 1))
        ShowWriteFailure(QStringLiteral("Data\\vspeed.dat"));
    ICamConfigRoom *room = Room();
    QTimer *timer = room ? room->CamTimer() : nullptr;
    if (!timer)
        return;
    // In milliseconds: index 0 gives 1000 and index 4 gives 5000, so a higher number means a
    // longer wait between ticks.
    const int interval = index * 1000 + 1000;
    // A running timer starts counting afresh with the new interval; a stopped one stays stopped,
    // so choosing a speed never starts the capture.
    if (timer->isActive()) {
        timer->stop();
        timer->setInterval(interval);
        timer->start();
    } else {
        timer->setInterval(interval);
    }
}

void TOptForm::DialogBoxDblClick() {
    ICamConfigRoom *room = Room();
    QListWidgetItem *item = DialogBox->currentItem();
    if (!room || DialogBox->count() == 0 || !item || !room->CamCapture())
        return;
    // Uses the index stored in the item, which need not be its row.
    room->CamCapture()->ShowDialog(item->data(Qt::UserRole).toInt());
}

void TOptForm::Button1Click() {
    ICamConfigRoom *room = Room();
    if (!room || !room->CamCapture() || !room->CamConfig())
        return;
    // Comes before the copy below, so that the copy holds whatever this call puts into the record.
    room->CamCapture()->SaveConfig(room->CamConfig());
    // The dialog runs its own loop: the room window may close meanwhile, so its record is
    // edited as a copy and the window is looked for again afterwards.
    TGraphConfig config = *room->CamConfig();
    // This window may be deleted as well while the dialog runs, so self is tested before any
    // member is touched.
    const QPointer<TOptForm> self(this);
    const bool chosen = ShowGraphConfig(&config, Folder);
    if (!self || !chosen)
        return;
    // The earlier pointer may be stale by now. If the room has closed, the edited copy is dropped
    // and nothing is saved.
    room = Room();
    if (!room || !room->CamConfig())
        return;
    *room->CamConfig() = config;
    // The record must be assigned before these two calls, as neither is given the settings.
    room->SaveCamConfig();
    room->ApplyCamConfig();
}

void TOptForm::Button3Click() {
    ICamConfigRoom *room = Room();
    if (!room)
        return;
    // Without a capture only the stop is skipped; the settings file is deleted all the same.
    if (room->CamCapture())
        room->CamCapture()->StopPreview();
    DeleteCamConfigFile(Folder);
}

void TOptForm::Button2Click() { close(); }

TOptForm *OptForm() { return vcl::FindFormAs<TOptForm>(kFormName); }

TOptForm *ShowOptForm(const QString &roomFormName, const QString &folder) {
    TOptForm *form = OptForm();
    if (!form)
        form = new TOptForm;
    // Both are set before the window is shown, because FormShow reads the speed from Folder and
    // finds the room by name. An existing window is thereby switched to the new room.
    form->RoomFormName = roomFormName;
    form->Folder = folder;
    vcl::ShowRestoreAndRaise(form);
    return form;
}
