// The mixer window "Mixer": one column per shown line of one destination (the destination
// first), each a line block with, below it, an "&Advanced" button for lines that have advanced
// controls; the menu "O&ptions" and a status line with the device's name. Closing it frees the
// properties and advanced dialogs too.
#pragma once

#include <QMainWindow>
#include <QPointer>

class QAction;
class QHBoxLayout;
class QLabel;
class QPushButton;

namespace mixer {
class TMMAudioLine;
class TMMLineBlock;
class TMMMixerControl;
class TMMMixerDevice;
} // namespace mixer

class TMixVolForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMixVolForm(QWidget *parent = nullptr);
    ~TMixVolForm() override;

    void RebuildMixer();

    struct TColumn {
        QWidget *Outer = nullptr;
        mixer::TMMLineBlock *Block = nullptr;
        mixer::TMMAudioLine *Line = nullptr;
        QWidget *AddPanel = nullptr;
        QPushButton *AdvancedBut = nullptr;
    };
    const QList<TColumn> &Columns() const { return FColumns; }
    bool HasAdvanced() const { return FHasAdvanced; }

    QAction *PropertiesItem = nullptr, *AdditionalItem = nullptr, *ExitItem = nullptr;
    QLabel *DeviceLabel = nullptr;
    mixer::TMMMixerDevice *MixerDevice1 = nullptr;
    mixer::TMMAudioLine *DestLine = nullptr;
    mixer::TMMMixerControl *MixerControl = nullptr;

    void PropertiesClick();
    void AdditionalClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void BuildLinePanel(int position, int lineId);
    void FreeColumns();
    QWidget *FRow = nullptr;
    QHBoxLayout *FRowLayout = nullptr;
    QList<TColumn> FColumns;
    bool FHasAdvanced = false;
    bool FRebuildQueued = false;
};

extern QPointer<TMixVolForm> MixVolForm;

// The room window's "Options" of its voice strip: the three windows are made when they do not
// exist (mixer, properties, advanced) and the mixer window shows.
void ShowMixerWindows();
