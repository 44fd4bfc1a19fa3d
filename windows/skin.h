// The skin editor "Skin Editor": the program-wide skin settings that the data module holds
// (eleven colours, four style codes, the border width and the background picture) edited in five
// panels chosen from a tree of 22 nodes, each change applied at once to the open windows through
// TDM::ApplySkinToForms; its Saves write the whole set to "Data\def.skn". It also saves the
// settings to a skin file of the user's choice, loads one, restores the backup
// "Data\def_old.skn", and chooses the lobby window's lobby skin (".msk"). The lobby window opens
// it from its "Skin Editor" item; one instance at a time, registered under FormNames::SkinForm,
// freed when closed.
#pragma once

#include "COMPONENTS/SKIN/SKPublic.h"
#include "core/client/DataWindows.h"

#include <QSlider>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

class QLabel;
class QTreeWidget;
class TSKButton;
class TSKComboBox;
class TSKEdit;
class TSKForm;
class TSKPanel;
class TSKRadioButton;
struct TWindowLook;

// A colour slider (0 to 255): it tells when the mouse presses it, moves over it and releases it,
// after it took the mouse's value. It takes no focus and no wheel: its value changes by the mouse
// or by its number edit only.
class TColourSlider : public QSlider {
    Q_OBJECT
public:
    explicit TColourSlider(QWidget *parent = nullptr);

signals:
    void Pressed();
    void Moved();
    void Released();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
};

// A colour square; a left click tells its colour.
class TSwatch : public QWidget {
    Q_OBJECT
public:
    explicit TSwatch(QWidget *parent = nullptr);
    TColor Colour() const { return FColour; }
    void SetColour(TColor colour);

signals:
    void Clicked(TColor colour);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    TColor FColour = clWhite;
};

class TSkinForm : public QWidget, public ISkinnedWindow {
    Q_OBJECT
public:
    // FormCreate: registered under FormNames::SkinForm; frees itself when closed. Makes the
    // backup "Data\def_old.skn" from "Data\def.skn" when there is none yet.
    explicit TSkinForm(QWidget *parent = nullptr);
    ~TSkinForm() override;

    // ---- ISkinnedWindow: the skin settings onto the editor itself ----
    void ApplySkin() override;
    void ApplySkin(const TWindowLook &look);

    // ---- State ----
    // The absolute index (0 to 21) of the last tree node clicked.
    int CurrentNode() const { return FCurrentNode; }
    // The colour being edited (a colour word).
    TColor EditedColour() const { return FEditedColour; }
    // Set after a lobby skin was loaded: the tree's next mouse release is ignored.

    // ---- Handlers ----
    // The tree's mouse release at a point of its viewport.
    void TVMouseUp(QPoint position);
    // Acts for a node by the node table (the node becomes the current one).
    void NodeClick(int node);
    void ShowColorPanel();
    // The style panel with the radio button of the code chosen (none outside 1 to 5).
    void ShowStylePanel(int code);
    void StoreEditedColour();
    void PaintSwatches();
    void ColorBoxClick(int index);
    void ColButClick();
    void SColButClick();
    void SliderPress();
    void SliderMove();
    void SliderRelease();
    void ColourEditKeyUp();
    void SwatchClick(TColor colour);
    void StyleButClick();
    void SZButClick();
    void LImgButClick();
    void SImgButClick();
    void ClImgButClick();
    void LSLButClick();
    void LSDButClick();
    void SaveSkinClick();
    void LoadSkinClick();
    void DefaultSkinClick();

    // ---- The dialogs (tests put their own answers in) ----
    // A file to open or to save: the caption, the starting folder and the filter (Qt's form);
    // an empty name when cancelled.
    using TFileDialog = std::function<QString(const QString &caption, const QString &folder,
                                              const QString &filter)>;
    TFileDialog OpenFileDialog;
    TFileDialog SaveFileDialog;
    // The colour dialog, fully opened, on the edited colour; nothing when cancelled.
    std::function<std::optional<TColor>(TColor initial)> ColourDialog;

    // ---- Controls ----
    TSKForm *Frame = nullptr;
    QTreeWidget *TV = nullptr;
    TSKPanel *StylePanel = nullptr;
    TSKPanel *ColorPanel = nullptr;
    TSKPanel *ImgPanel = nullptr;
    TSKPanel *SizePanel = nullptr;
    TSKPanel *LSPanel = nullptr;
    // The panel titles "Select Styles", "Select color", "Select size", "Change Lobby Skin".
    QLabel *StyleTitle = nullptr;
    QLabel *ColorTitle = nullptr;
    QLabel *SizeTitle = nullptr;
    QLabel *LSTitle = nullptr;
    // Colour panel.
    TSKPanel *ExPanel = nullptr;
    TColourSlider *RSlider = nullptr;
    TColourSlider *GSlider = nullptr;
    TColourSlider *BSlider = nullptr;
    TSKEdit *REdit = nullptr;
    TSKEdit *GEdit = nullptr;
    TSKEdit *BEdit = nullptr;
    std::array<QLabel *, 3> SliderLabels{};
    TSKComboBox *ColorBox = nullptr;
    TSKButton *ColBut = nullptr;  // "Custom"
    TSKButton *SColBut = nullptr; // "Save"
    std::array<TSwatch *, 14> Swatches{};
    // Style panel.
    TSKRadioButton *XPCheck = nullptr;
    TSKRadioButton *MacOSCheck = nullptr;
    TSKRadioButton *Style1Check = nullptr;
    TSKRadioButton *Style2Check = nullptr;
    TSKRadioButton *Style3Check = nullptr;
    TSKButton *StyleBut = nullptr;
    // Size panel.
    TSKEdit *SizeEdit = nullptr;
    TSKButton *SZBut = nullptr;
    // Picture panel.
    QLabel *Img = nullptr;
    TSKButton *LImgBut = nullptr;
    TSKButton *SImgBut = nullptr;
    TSKButton *ClImgBut = nullptr;
    // Lobby-skin panel.
    TSKButton *LSLBut = nullptr;
    TSKButton *LSDBut = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildTree();
    void BuildColorPanel();
    void BuildStylePanel();
    void BuildSizePanel();
    void BuildImgPanel();
    void BuildLSPanel();
    void FormShow();
    void ShowPanel(TSKPanel *panel);
    void PlacePanels();
    // The edited colour into the preview, the sliders and the edits.
    void ShowEditedColour();
    // The radio button chosen, as a style code (0: none).
    int ChosenStyleCode() const;
    // TDM::ApplySkinToForms, then every open window repaints: its skinned controls draw from the
    // style source again.
    void ApplyToForms();
    // "Data\def.skn" written; a failure is told to the user.
    void SaveDefaultSkin();
    void ShowBackground();
    // A skin file's bytes, read whole; nothing (after telling the user) when it could not be
    // read.
    std::optional<QByteArray> ReadSkinFileWhole(const QString &path);
    // The bytes read become the skin settings and "Data\def.skn"; the style panel shows the
    // main style code and the windows take the skin.
    void TakeSkinAsCurrent(const QByteArray &bytes);
    // "Data\def.skn" copied to "Data\def_old.skn" when there is no backup yet.
    void MakeBackup();

    int FCurrentNode = 0;
    TColor FEditedColour = 0;
    bool FDragging = false;
    bool FFirstShow = true;
};
