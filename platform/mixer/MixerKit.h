// The mixer components the mixer windows are made of: the device, line and control objects over
// the mixer backend, and the widgets bound to them (a line block with title, balance, volume,
// level meter and check box; a slider; a check box). Every object reads the backend when asked
// and follows its Changed signal, so a line or control that went simply stops existing.
#pragma once

#include "platform/mixer/MixerBackend.h"

#include <QCheckBox>
#include <QPointer>
#include <QSlider>
#include <QWidget>

class QComboBox;
class QLabel;
class QProgressBar;

namespace mixer {

class TMMMixerDevice : public QObject {
    Q_OBJECT
public:
    explicit TMMMixerDevice(QObject *parent = nullptr);
    void SetDeviceId(int device);
    int DeviceId() const { return FDevice; }
    QString ProductName() const;
    int Destinations() const;
    int DestinationLineId(int i) const; // -1 when there is none
signals:
    void Change();      // lines or values changed, or the device went
    void LinesChange(); // lines or controls came or went, or the device went
private:
    int FDevice = 0;
};

class TMMAudioLine : public QObject {
    Q_OBJECT
public:
    explicit TMMAudioLine(QObject *parent = nullptr);
    void SetMixer(TMMMixerDevice *device);
    TMMMixerDevice *Mixer() const { return FDevice; }
    void SetLineId(int id);
    // The device's destination of that kind; no line when there is none.
    void ChooseComponent(TComponentType type);
    int LineId() const;
    bool Exists() const { return Info().has_value(); }
    QString Name() const;
    QString ShortName() const;
    TComponentType ComponentType() const;
    int Connections() const;
    int SourceLineId(int i) const;
    int Controls() const;
    int ControlId(int i) const;
    std::optional<TLineInfo> Info() const;

private:
    QPointer<TMMMixerDevice> FDevice;
    int FLine = -1;
};

class TMMMixerControl : public QObject {
    Q_OBJECT
public:
    explicit TMMMixerControl(QObject *parent = nullptr);
    void SetLine(TMMAudioLine *line);
    void SetControlId(int id);
    // The line's first control of that type; none when it has none.
    void ChooseType(TControlType type);
    bool Exists() const { return Info().has_value(); }
    TControlClass ControlClass() const;
    TControlType ControlType() const;
    std::optional<TControlInfo> Info() const;
    QList<int> Values() const;
    bool SetValues(const QList<int> &values);
    int DeviceId() const;
signals:
    void Change();

private:
    QPointer<TMMAudioLine> FLine;
    int FControl = -1;
};

// A slider bound to one control: all channels move together, each keeping its share.
class TMMMixerSlider : public QSlider {
    Q_OBJECT
public:
    explicit TMMMixerSlider(Qt::Orientation orientation, QWidget *parent = nullptr);
    void SetControl(TMMMixerControl *control);
    TMMMixerControl *Control() const { return FControl; }

private:
    void Refresh();
    void Moved(int value);
    QPointer<TMMMixerControl> FControl;
    bool FRefreshing = false;
};

// A check box bound to one switch control, captioned with its long name.
class TMMMixerCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit TMMMixerCheckBox(QWidget *parent = nullptr);
    void SetControl(TMMMixerControl *control);

private:
    void Refresh();
    QPointer<TMMMixerControl> FControl;
};

enum class TMuteKind { Mute, Select };

// One line's block: its name, "Balance:" and a balance slider, "Volume:" and a volume slider
// beside a level meter, and a check box that mutes the line or, when the block is bound to its
// destination's selector, selects it.
class TMMLineBlock : public QWidget {
    Q_OBJECT
public:
    explicit TMMLineBlock(QWidget *parent = nullptr);
    void SetLine(TMMAudioLine *line);
    void SetSelector(TMMMixerControl *selector);
    TMuteKind MuteKind() const;
    QCheckBox *CheckBox() const { return FCheck; }
    QSlider *VolumeSlider() const { return FVolume; }
    QSlider *BalanceSlider() const { return FBalance; }
    QLabel *Title() const { return FTitle; }

private:
    void Refresh();
    void VolumeMoved(int value);
    void BalanceMoved(int value);
    void CheckClicked(bool checked);
    QPointer<TMMAudioLine> FLine;
    QPointer<TMMMixerControl> FSelector;
    TMMMixerControl *FVolumeControl = nullptr;
    TMMMixerControl *FMuteControl = nullptr;
    QLabel *FTitle = nullptr;
    QSlider *FBalance = nullptr;
    QSlider *FVolume = nullptr;
    QProgressBar *FMeter = nullptr;
    QCheckBox *FCheck = nullptr;
    bool FRefreshing = false;
};

// A two-channel level as one volume (the louder channel) and a balance from -100 (left only) to
// 100 (right only), and back; both relative to the control's minimum.
int VolumeOf(const QList<int> &channels, int minimum);
int BalanceOf(const QList<int> &channels, int minimum);
QList<int> ChannelsOf(int volume, int balance, int minimum, int channels);

// A combo box of the mixer devices by product name.
void FillDeviceBox(QComboBox *box);

} // namespace mixer
