// The advanced dialog "Advanced controls": a line's bass and treble, and its other switches and
// levels, built each time it is shown.
#pragma once

#include <QDialog>
#include <QPointer>

class QGroupBox;
class QLabel;
class QPushButton;

namespace mixer {
class TMMAudioLine;
class TMMMixerDevice;
class TMMMixerSlider;
} // namespace mixer

class TMIxAddForm : public QDialog {
    Q_OBJECT
public:
    explicit TMIxAddForm(QWidget *parent = nullptr);

    // The device whose lines the dialog shows (the mixer window's).
    void SetDeviceId(int device);
    bool HasAdvancedControls(int lineId) const;
    // Builds the line's widgets and shows the dialog modally; they go when it hides.
    void ShowAdvanced(int lineId);
    // Builds the line's widgets (what ShowAdvanced shows).
    void Prepare(int lineId);

    QLabel *IntroLabel = nullptr;
    QGroupBox *ToneBox = nullptr, *OtherBox = nullptr;
    QLabel *OtherText = nullptr;
    QLabel *BassLow = nullptr, *BassHigh = nullptr, *TrebleLow = nullptr, *TrebleHigh = nullptr;
    mixer::TMMMixerSlider *BassSlider = nullptr, *TrebleSlider = nullptr;
    QPushButton *CloseBut = nullptr;
    // What was built for the line's other controls.
    QList<QWidget *> Built;

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void FreeBuilt();
    mixer::TMMMixerDevice *FDevice = nullptr;
    mixer::TMMAudioLine *FLine = nullptr;
};

extern QPointer<TMIxAddForm> MIxAddForm;
