/*
 * Builds a window with a caption, a menu and one of each kind of skinned control, laid out at
 * fixed positions. MakeSampleWindow hangs the frame and menu on the window and the controls on the
 * frame's body, so deleting the window frees them all; the returned struct holds plain pointers
 * for reaching them. Styles arrive by two ways, through the lib given to frame and buttons and
 * through one call over the body's children. SetSampleStates then sends input to a finished window
 * to bring out the hover, pressed and focused looks.
 */
#include "SampleWindow.h"

#include "tests/support/SkinFixtures.h"

#include "COMPONENTS/SKIN/MBut.h"
#include "COMPONENTS/SKIN/MColGrd.h"
#include "COMPONENTS/SKIN/SKButton.h"
#include "COMPONENTS/SKIN/SKComboBox.h"
#include "COMPONENTS/SKIN/SKEdit.h"
#include "COMPONENTS/SKIN/SKForm.h"
#include "COMPONENTS/SKIN/SKMainMenu.h"
#include "COMPONENTS/SKIN/SKMemo.h"
#include "COMPONENTS/SKIN/SKPanel.h"
#include "COMPONENTS/SKIN/SKTabControl.h"

#include <QPainter>

QImage SampleGlyph() {
    QImage g(12, 12, QImage::Format_RGB32);
    g.fill(QColor(255, 0, 255)); // the bottom-left colour is see-through
    QPainter p(&g);
    p.setPen(QColor(0, 120, 0));
    p.setBrush(QColor(40, 170, 40));
    // The outline stays between 1 and 10 in both directions of the 12 x 12 picture, so the
    // bottom-left pixel (0, 11) keeps the ground colour that serves as the key.
    p.drawPolygon(QPolygon({QPoint(1, 5), QPoint(6, 1), QPoint(10, 5), QPoint(7, 5), QPoint(7, 10),
                            QPoint(4, 10), QPoint(4, 5)}));
    return g;
}

// The lib must not be null, since its style is read directly further down.
TSampleWindow MakeSampleWindow(TSKLib *lib, const QString &caption) {
    TSampleWindow s;
    s.Window = new QWidget;
    s.Window->setAttribute(Qt::WA_DontShowOnScreen, false);
    s.Window->resize(480, 330);
    QPalette pal = s.Window->palette();
    pal.setColor(QPalette::Window, QColor(236, 233, 226));
    s.Window->setPalette(pal);
    s.Frame = new TSKForm(s.Window);
    s.Frame->SetCaption(caption);
    s.Frame->SetFormResize(true);
    s.Frame->SetTitMin(true);
    s.Frame->SetTitMax(true);
    s.Frame->SetTitClose(true);
    s.Frame->SetLibSource(lib);
    s.Menu = new TSKMainMenu(s.Window);
    QMenu *file = s.Menu->AddItem("&File");
    file->addAction("Open");
    file->addSeparator();
    file->addAction("Exit");
    s.Menu->AddItem("&Help")->addAction("About");
    s.Frame->SetBWidth(2);

    QWidget *body = s.Frame->Body();
    // Buttons get their look from the lib, so each needs its own link. They are 80 wide and placed
    // 86 apart, which leaves gaps of 6.
    auto button = [&](const QString &text, int x, int y) {
        auto *b = new TSKButton(body);
        b->SetLibSource(lib);
        b->SetCaption(text);
        b->setGeometry(x, y, 80, 24);
        return b;
    };
    s.Normal = button("Normal", 8, 8);
    s.Hover = button("Hover", 94, 8);
    s.Pressed = button("Pressed", 180, 8);
    s.Disabled = button("Disabled", 266, 8);
    s.Disabled->setEnabled(false);
    s.WithGlyph = button("Glyph", 352, 8);
    s.WithGlyph->SetGlyph(SampleGlyph());
    s.WithGlyph->SetLayout(TButtonLayout::blGlyphLeft);

    s.Edit = new TSKEdit(body);
    s.Edit->setGeometry(8, 42, 140, 22);
    s.Edit->setText("Edit");
    s.FocusedEdit = new TSKEdit(body);
    s.FocusedEdit->setGeometry(156, 42, 140, 22);
    s.FocusedEdit->setText("Focused edit");
    s.Combo = new TSKComboBox(body);
    s.Combo->addItems({"Combo box", "Second"});
    s.Combo->setGeometry(304, 42, 128, 22);
    s.DisabledCombo = new TSKComboBox(body);
    s.DisabledCombo->addItems({"Disabled"});
    s.DisabledCombo->setGeometry(304, 72, 128, 22);
    s.DisabledCombo->setEnabled(false);
    auto *memo = s.Memo = new TSKMemo(body);
    memo->setGeometry(8, 72, 288, 50);
    memo->setPlainText("Memo line one\nMemo line two");

    auto *panel = s.Panel = new TSKPanel(body);
    panel->setGeometry(8, 130, 140, 60);
    panel->SetCaption("Panel");
    panel->BevelInner = TBevelCut::bvLowered;
    panel->BevelWidth = 2;

    s.Tabs = new TSKTabControl(body);
    s.Tabs->setGeometry(156, 130, 276, 90);
    s.Tabs->SetTabs({"Users", "Black List", "Information"});
    // Reaches the direct children that exist at this moment, so it has to come after the edits,
    // combo boxes, memo and tabs are created. A control that needs this style must be added above
    // it.
    ApplyUIStyleToChildren(body, lib->MTStyle());

    auto *grid = s.Grid = new TMColorGrid(body);
    grid->SetGridOrdering(TGridOrdering::go8x2);
    grid->setGeometry(8, 198, 140, 30);
    grid->SetCtl3D(false);
    grid->SetBackgroundEnabled(false);
    grid->SetForegroundIndex(10);

    auto *x = s.XBut = new TMBut(body);
    x->SetCaption("X");
    x->setGeometry(156, 228, 20, 20);
    auto *flat = s.FlatBut = new TMBut(body);
    flat->SetCaption("Flat");
    flat->SetGlyph(SampleGlyph());
    flat->SetDTextX(8);
    flat->SetDImgX(-14);
    flat->setGeometry(184, 228, 60, 20);
    return s;
}

// The pressed button gets an enter event before the press, as with a real mouse, and no release
// follows, so it stays down. Qt gives the edit real focus once its window is active.
void SetSampleStates(TSampleWindow &w) {
    SendEnter(w.Hover);
    SendEnter(w.Pressed);
    SendPress(w.Pressed, QPoint(5, 5));
    w.FocusedEdit->setFocus();
}
