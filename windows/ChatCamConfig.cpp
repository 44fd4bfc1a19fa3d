// The room window's camera setting: its record read from "Data\cam.cfg" when the window opens
// and applied to the own camera, written back when the user has chosen a camera, the camera
// configuration window ("Options") and its list of the camera's dialogs.
#include "windows/Chat.h"

#include "COMPONENTS/SKIN/SKButton.h"
#include "core/client/pub.h"
#include "core/wire/Guard.h"
#include "media/VCap.h"

#include <QGuiApplication>
#include <QListWidget>
#include <QPointer>

void TChatForm::BuildCamConfig() {
    VCapture->OnChangeDevice = [this](VCap::TVideoCapture *) { VCaptureChangeDevice(); };
    VCapture->CapInitError = [this](VCap::TVideoCapture *) { VCaptureCapInitError(); };
    connect(VOptBut, &QAbstractButton::clicked, this,
            GuardedSlot("room window: camera options", this, &TChatForm::VOptButClick));
}

void TChatForm::StartCamera() {
    VCapture->InitCapture();
    LoadCamConfig();
}

void TChatForm::LoadCamConfig() {
    // A camera that cannot be set up is left as it was; the room goes on without it.
    GuardHandler("room window: camera setting", [this] {
        if (LoadCamConfigFile(ProgramFolder(), FCamConfig) == TCamConfigFile::Read)
            ApplyCamConfig();
    });
}

void TChatForm::ApplyCamConfig() {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    GuardHandler("room window: apply the camera setting",
                 [this] { VCapture->LoadConfig(&FCamConfig); });
    QGuiApplication::restoreOverrideCursor();
}

void TChatForm::SaveCamConfig() {
    if (!SaveCamConfigFile(ProgramFolder(), FCamConfig))
        ShowWriteFailure(QStringLiteral("Data\\cam.cfg"));
}

void TChatForm::FillCamDialogs() {
    TOptForm *form = OptForm();
    if (!form)
        return;
    form->DialogBox->clear();
    for (int i = 0; i < VCap::kCapDialogCount; ++i) {
        if (!VCapture->DialogAvailable(i))
            continue;
        auto *item = new QListWidgetItem(QString::fromLatin1(VCap::CapDialogNames[i]));
        item->setData(Qt::UserRole, i);
        form->DialogBox->addItem(item);
    }
}

void TChatForm::VCaptureCapInitError() {
    // The stored camera cannot be set up: the next room window starts without one.
    DeleteCamConfigFile(ProgramFolder());
}

void TChatForm::VCaptureChangeDevice() { FillCamDialogs(); }

void TChatForm::VOptButClick() { ShowOptForm(objectName(), ProgramFolder()); }

VCap::TVideoCapture *TChatForm::CamCapture() const { return VCapture; }
QTimer *TChatForm::CamTimer() const { return CapTimer; }
