// A skinned window holding one of every control, for the gallery and the screenshot.
#pragma once

#include <QWidget>

#include "COMPONENTS/SKIN/SKLib.h"

class TSKForm;
class TSKButton;
class TSKEdit;
class TSKComboBox;
class TSKTabControl;
class TSKMainMenu;
class TSKMemo;
class TSKPanel;
class TMColorGrid;
class TMBut;

struct TSampleWindow {
    QWidget *Window = nullptr;
    TSKForm *Frame = nullptr;
    TSKMainMenu *Menu = nullptr;
    TSKButton *Normal = nullptr, *Hover = nullptr, *Pressed = nullptr, *Disabled = nullptr,
              *WithGlyph = nullptr;
    TSKEdit *Edit = nullptr, *FocusedEdit = nullptr;
    TSKComboBox *Combo = nullptr, *DisabledCombo = nullptr;
    TSKTabControl *Tabs = nullptr;
    TSKMemo *Memo = nullptr;
    TSKPanel *Panel = nullptr;
    TMColorGrid *Grid = nullptr;
    TMBut *XBut = nullptr, *FlatBut = nullptr;
};

// The window is top-level and owned by the caller (delete Window).
TSampleWindow MakeSampleWindow(TSKLib *lib, const QString &caption);
// Puts the buttons into their hover and pressed states.
void SetSampleStates(TSampleWindow &w);
// A small glyph for the buttons: an arrow on a see-through ground.
QImage SampleGlyph();
