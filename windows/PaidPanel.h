// The paid member's panels, one copy in the lobby window and one in the room window: the icon
// panel PIPanel (the icons of the user-icon cache offered in PITable; a click asks the server
// for that icon) and the name colour choice through the colour dialog PColD. Nothing changes
// here before the server's UpIcon announces the change to everybody.
#pragma once

#include "COMPONENTS/SKIN/SKPanel.h"

#include <QByteArray>

class QLabel;
class QListWidget;
class QWidget;
class TSKButton;
struct TWindowLook;

class TPaidIconPanel : public TSKPanel {
    Q_OBJECT
public:
    explicit TPaidIconPanel(QWidget *parent);

    // "Paid Member Icons": PITable filled again from IconsTable (no "admin" icons) and the panel
    // shown centred in its parent.
    void Open();
    // A click on an offered icon (its picture or its name): that row becomes PITable's current
    // row, ChangeIcon (own name, its iname) goes out while connected, and the panel hides in
    // every case.
    void IconClick(int row);
    void ICloseButClick() { hide(); }
    void ApplyLook(const TWindowLook &look);

    QLabel *Label8 = nullptr; // "Icons List"
    QLabel *Label9 = nullptr; // "Click on icon to change"
    QListWidget *IconsGrid = nullptr;
    TSKButton *ICloseBut = nullptr;
};

// "Paid Member Color" on the target (the own user): nothing without its AUserTable row (found by
// its exact name); otherwise the colour dialog opens with the row's colour, and a different
// colour it confirms is refused when dark ("You can't use dark colors!") or sent as ChColor.
// The target is a copy: the window whose popup asked (`window`) may close while the dialog is up,
// and then nothing is sent.
void ChooseNameColour(QWidget *window, QByteArray target);
