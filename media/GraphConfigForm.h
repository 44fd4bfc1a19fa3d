// The camera source dialog "Camera capture configuration.": the choice of the video source that
// the room's camera setting records.
#pragma once

#include "media/GraphConfig.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

class TFGraphConfig : public QDialog {
    Q_OBJECT
public:
    // FormCreate: the video sources' unique names in the box.
    explicit TFGraphConfig(QWidget *parent = nullptr);

    QGroupBox *GroupBox1 = nullptr;
    QLabel *Label1 = nullptr;
    QComboBox *cbVSources = nullptr;
    QPushButton *Button1 = nullptr; // "OK"
    QPushButton *Button2 = nullptr; // "Cancel"

private:
    void FormCreate();
};

constexpr const char *kNoCameraText = "No camera found";

// When the machine lists no camera, says so in a box (the user's own action asked for one) and
// gives true.
bool TellWhenNoCamera();

// Shows the dialog (modal) over the record; with no camera on the machine only the box that
// says so, and false. Otherwise the stored "Data\cam.cfg" under the folder is read into it first
// and its source chosen in the box (none when the box does not list it). OK: the record becomes a
// camera-only setting for the chosen source (preview, capture and bitmaps wanted; no sound, no
// compressor) and the result is true. Cancel: false, the record as the stored file left it.
bool ShowGraphConfig(TGraphConfig *config, const QString &folder);
