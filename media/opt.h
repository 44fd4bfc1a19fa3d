// The room's camera configuration window "Camera Configuration": the camera's property dialogs,
// the capture speed, "Set Camera" and "Close Camera". One window serves whichever room window
// last opened it, found again by that window's component name for every action: an action whose
// room window has closed does nothing.
#pragma once

#include "media/GraphConfig.h"

#include <QComboBox>
#include <QString>
#include <QWidget>

class QLabel;
class QListWidget;
class QPushButton;
class QTimer;

namespace VCap {
class TVideoCapture;
}

// What the configuration window uses of its room window.
class ICamConfigRoom {
public:
    virtual ~ICamConfigRoom() = default;
    // The room has been left (the window closed, its deletion still to come).
    virtual bool RoomClosed() const = 0;
    virtual VCap::TVideoCapture *CamCapture() const = 0; // VCapture
    virtual TGraphConfig *CamConfig() = 0;               // the room's record
    virtual QTimer *CamTimer() const = 0;                // CapTimer
    virtual void SaveCamConfig() = 0;
    virtual void ApplyCamConfig() = 0;
    virtual void FillCamDialogs() = 0;
};

// A drop-down list that reports its close-up (the list closed, with a choice or without).
class TCloseUpComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    std::function<void()> OnCloseUp;
    void hidePopup() override;
};

class TOptForm : public QWidget {
    Q_OBJECT
public:
    explicit TOptForm(QWidget *parent = nullptr);

    // The component name of the room window it serves.
    QString RoomFormName;
    // The program folder whose "Data\cam.cfg" and "Data\vspeed.dat" it reads and writes.
    QString Folder;

    QLabel *Label1 = nullptr;
    QListWidget *DialogBox = nullptr; // the available dialogs, each item keeping its index
    QLabel *Label2 = nullptr;
    TCloseUpComboBox *SBox = nullptr; // "1" to "10"
    QLabel *Label3 = nullptr;
    QPushButton *Button3 = nullptr; // "Close Camera"
    QPushButton *Button1 = nullptr; // "Set Camera"
    QPushButton *Button2 = nullptr; // "Close"

    void FormShow();
    void SBoxCloseUp();
    void DialogBoxDblClick();
    void Button1Click();
    void Button3Click();
    void Button2Click();

    // The room window it serves, when that still exists.
    ICamConfigRoom *Room() const;

protected:
    void showEvent(QShowEvent *event) override;
};

// The single configuration window, when it has been made.
TOptForm *OptForm();
// The room window's "Options": makes the window when it does not exist, stores the room window's
// component name and the folder in it and shows it.
TOptForm *ShowOptForm(const QString &roomFormName, const QString &folder);
