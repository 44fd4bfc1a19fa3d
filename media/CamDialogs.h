// The camera's two property dialogs, built from what the driver lists: its own controls
// (brightness, contrast, exposure, menus and the rest), each set on the device as soon as it is
// changed, and the capture format (the device's pixel formats and frame sizes).
#pragma once

#include "media/GraphConfig.h"
#include "platform/video/VideoBackend.h"

#include <QDialog>
#include <QHash>
#include <QList>

#include <functional>

class QListWidget;

class TCamControlsDialog : public QDialog {
    Q_OBJECT
public:
    using TReadControls = std::function<QList<video::CameraControl>()>;
    using TWriteControl = std::function<bool(quint32 id, qint32 value)>;

    // One row per control the reader lists; each editor is named after its control's id.
    TCamControlsDialog(TReadControls read, TWriteControl write, QWidget *parent = nullptr);

    // The editor of a control (null when the device does not list it).
    QWidget *Editor(quint32 id) const { return FEditors.value(id); }

private:
    void Build(const QList<video::CameraControl> &controls);
    void Write(quint32 id, qint32 value);
    // The controls again after a change: one may have switched another on or off (an automatic
    // mode and the value it takes over).
    void Refresh();

    TReadControls FRead;
    TWriteControl FWrite;
    QHash<quint32, QWidget *> FEditors;
    bool FRefreshing = false;
};

class TCamFormatDialog : public QDialog {
    Q_OBJECT
public:
    // The modes by index (with their frame rates) and the index of the current one (-1: none).
    TCamFormatDialog(const QList<TVideoCapMode> &modes, int current, QWidget *parent = nullptr);
    // The chosen mode's index; -1 when none is chosen.
    int Chosen() const;
    QListWidget *ModeList() const { return FList; }

    // "YUYV 640 x 480, 16 bit, 30 fps" for a mode.
    static QString ModeText(const TVideoCapMode &mode);

private:
    QListWidget *FList = nullptr;
};
