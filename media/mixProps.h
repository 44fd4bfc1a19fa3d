// The mixer window's properties dialog "Properties": the mixer device, the destination
// ("Playback", "Recording" or one of the others) and the lines the mixer window shows, kept in
// the registry's "LineStates" of that destination; and the "Style" bit of the advanced buttons.
#pragma once

#include <QDialog>
#include <QPointer>

class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;

namespace mixer {
class TMMAudioLine;
class TMMMixerDevice;
} // namespace mixer

class TmixPropForm : public QDialog {
    Q_OBJECT
public:
    explicit TmixPropForm(QWidget *parent = nullptr);

    // Takes the mixer window's device, remembers the radio and list choices and shows the dialog
    // modally; true when it closed with OK.
    bool ShowProperties(int mixerDevice);
    int DeviceId() const;
    int DestinationLineId() const;
    // The destination's line id, then its source lines' ids; empty without a destination.
    QList<int> LineList() const;
    bool IsLineChecked(int item) const;
    bool ReadLineShown(int position) const;
    // Writes "LineStates" for every item; false (and the message) when it could not.
    bool WriteLineStates(QString *error);
    static bool AdvancedShown();
    // False (and the message) when "Style" could not be written.
    static bool SetAdvancedShown(bool shown, QString *error = nullptr);

    // The choice the mixer window gets back on OK.
    std::function<void(int device)> DeviceChosen;

    QComboBox *MixerBox = nullptr;
    QGroupBox *AdjustGroup = nullptr;
    QRadioButton *PlaybackRadio = nullptr, *RecordingRadio = nullptr, *OtherRadio = nullptr;
    QComboBox *OtherBox = nullptr;
    QLabel *ShowLabel = nullptr;
    QListWidget *LinesBox = nullptr;
    QPushButton *OKBut = nullptr, *CancelBut = nullptr;
    mixer::TMMMixerDevice *MixerDevice1 = nullptr;
    mixer::TMMAudioLine *AudioLine1 = nullptr, *AudioLine2 = nullptr;

    // The choice refreshed: the enabled states, the destination and the check list.
    void RefreshChoice();
    // Cancel, Esc and the close button: the mixer window's device and the remembered choices
    // come back.
    void reject() override;

private:
    void FillOther();
    void DeviceBoxChanged(int index);
    void ItemClicked(QListWidgetItem *item);
    void UpdateOk();
    void OKButClick();
    QRadioButton *FRememberedRadio = nullptr;
    int FRememberedOther = -1;
    int FMixerWindowDevice = 0;
};

extern QPointer<TmixPropForm> mixPropForm;
