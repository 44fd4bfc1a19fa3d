// Renders every control in each of the five styles and its states to PNG files under
// the build folder's gallery/, for a person to look at.
#include <gtest/gtest.h>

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
#include "COMPONENTS/SKIN/SKPopupMenu.h"
#include "COMPONENTS/SKIN/SKTabControl.h"

#include <QDir>
#include <QPainter>

namespace {

// mkpath also creates missing parent folders and succeeds when the folder already exists, so each
// test can call this without any setup.
QString GalleryDir() {
    const QString dir = QStringLiteral(TRELWYN_BINARY_DIR) + "/gallery";
    QDir().mkpath(dir);
    return dir;
}

// The window with its region applied: pixels outside the region show as magenta.
QImage Masked(QWidget *window) {
    // The mask and the image share the window's coordinates, so they can be compared pixel by
    // pixel. An empty mask means that no region is set, and the picture is returned unchanged.
    QImage img = Render(window);
    const QRegion mask = window->mask();
    if (mask.isEmpty())
        return img;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (!mask.contains(QPoint(x, y)))
                img.setPixel(x, y, qRgb(255, 0, 255));
    return img;
}

// Builds a popup with one item of each kind, shows it and returns its picture. The menu has no
// parent, so it is deleted here.
QImage PopupImage(TSKUIStyle style, bool withSelection) {
    auto *menu = new TSKPopupMenu(nullptr);
    menu->SetUIStyle(style);
    // The menu's font colour starts as white, which cannot be read on a white menu. It is set
    // after the style, so that the style cannot replace it.
    if (style == TSKUIStyle::DeepBlue || style == TSKUIStyle::Protein)
        menu->Look.FontColor = clBlack;
    QAction *a = menu->addAction("Send message");
    a->setShortcut(QKeySequence("Ctrl+M"));
    QAction *checked = menu->addAction("Checked item");
    checked->setCheckable(true);
    checked->setChecked(true);
    menu->addSeparator();
    QAction *off = menu->addAction("Disabled item");
    off->setEnabled(false);
    QMenu *sub = menu->addMenu("Submenu");
    sub->addAction("Inner");
    // Has to come after the last item: a submenu added later would keep the platform's look.
    menu->InitItems();
    menu->popup(QPoint(0, 0));
    if (withSelection)
        menu->setActiveAction(a);
    // Lets the pending show and layout events run, so that the popup has its final size when it is
    // rendered.
    QApplication::processEvents();
    QImage img = Render(menu);
    menu->hide();
    delete menu;
    return img;
}

} // namespace

class Gallery : public ::testing::TestWithParam<TSKUIStyle> {};

// Saves the whole window first, then the single controls, the caption buttons, the flat button,
// the menu bar and a popup. The file names start with the style's name, so the styles do not
// overwrite each other's pictures.
TEST_P(Gallery, RendersEveryControlAndState) {
    const TSKUIStyle style = GetParam();
    const QString name = StyleName(style);
    const QString dir = GalleryDir();
    TSKLib lib;
    ApplyStyle(lib, style);
    TSampleWindow w = MakeSampleWindow(&lib, "Gallery - " + name);
    w.Window->show();
    // The states are applied once the window is shown, and the events they cause are processed
    // before the first picture is taken.
    SetSampleStates(w);
    QApplication::processEvents();

    const QImage sheet = Masked(w.Window);
    ASSERT_TRUE(sheet.save(dir + "/" + name + "_window.png"));
    struct Item {
        const char *file;
        QWidget *widget;
    };
    // A failure here is recorded with the file name and the loop goes on, so one bad control does
    // not hide the others.
    for (const Item &item :
         {Item{"button_normal", w.Normal}, Item{"button_hover", w.Hover},
          Item{"button_pressed", w.Pressed}, Item{"button_disabled", w.Disabled},
          Item{"button_glyph", w.WithGlyph}, Item{"edit", w.Edit},
          Item{"edit_focused", w.FocusedEdit}, Item{"combo", w.Combo},
          Item{"combo_disabled", w.DisabledCombo}, Item{"tabs", w.Tabs},
          Item{"caption", w.Frame->TitleBar()}, Item{"memo", w.Memo}, Item{"panel", w.Panel},
          Item{"colorgrid", w.Grid}, Item{"mbut", w.XBut}}) {
        const QImage img = Render(item.widget);
        EXPECT_FALSE(img.isNull()) << item.file;
        EXPECT_TRUE(img.save(dir + "/" + name + "_" + item.file + ".png")) << item.file;
    }
    for (auto [b, file] : {std::pair{w.Frame->MinButton(), "capbutton_min"},
                           std::pair{w.Frame->MaxButton(), "capbutton_max"},
                           std::pair{w.Frame->CloseButton(), "capbutton_close"}}) {
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(Render(b).save(dir + "/" + name + "_" + file + "_normal.png"));
        SendEnter(b);
        EXPECT_TRUE(Render(b).save(dir + "/" + name + "_" + file + "_hover.png"));
        SendPress(b, QPoint(2, 2));
        EXPECT_TRUE(Render(b).save(dir + "/" + name + "_" + file + "_pressed.png"));
        // Released outside the button on purpose, so that the press does not count as a click. On
        // the close button a click would hide the window in the middle of the run.
        SendRelease(b, QPoint(-5, -5));
    }
    // The flat glyph button: raised once after creation, then plain, raised while hovered,
    // sunken while pressed.
    w.FlatBut->SetFlat(true);
    // This picture is thrown away: it uses up the raised look the button has after creation, so
    // that the next one shows the plain state.
    Render(w.FlatBut);
    EXPECT_TRUE(Render(w.FlatBut).save(dir + "/" + name + "_mbut_flat.png"));
    SendEnter(w.FlatBut);
    EXPECT_TRUE(Render(w.FlatBut).save(dir + "/" + name + "_mbut_flat_hover.png"));
    SendPress(w.FlatBut, QPoint(3, 3));
    EXPECT_TRUE(Render(w.FlatBut).save(dir + "/" + name + "_mbut_pressed.png"));
    // The menu bar with its first item hot.
    auto *bar = w.Frame->MenuBar();
    ASSERT_NE(bar, nullptr);
    SendEnter(bar->Buttons().front());
    EXPECT_TRUE(Render(bar).save(dir + "/" + name + "_menubar_hot.png"));
    EXPECT_TRUE(PopupImage(style, true).save(dir + "/" + name + "_popup.png"));

    // Deleted by hand before the function ends, because the frame inside still refers to lib.
    delete w.Window;
}

// The style name becomes part of the test name, so it may hold just letters, digits and
// underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(AllStyles, Gallery, ::testing::ValuesIn(AllStyles),
                         [](const auto &info) { return StyleName(info.param).toStdString(); });

// The caption text is the same for each style, so a difference between two pictures can come from
// the style alone.
TEST(GalleryStyles, EveryStyleLooksDifferent) {
    QList<QImage> captions, buttons;
    for (TSKUIStyle style : AllStyles) {
        TSKLib lib;
        ApplyStyle(lib, style);
        TSampleWindow w = MakeSampleWindow(&lib, "Same caption");
        w.Window->show();
        captions.append(RenderAlone(w.Frame->TitleBar()));
        buttons.append(Render(w.Normal));
        delete w.Window;
    }
    // Starting j at i + 1 compares each pair once and no picture with itself. Both lists are
    // filled in the same loop, so one index fits both.
    for (int i = 0; i < captions.size(); ++i)
        for (int j = i + 1; j < captions.size(); ++j) {
            EXPECT_NE(captions[i], captions[j]) << i << " " << j;
            EXPECT_NE(buttons[i], buttons[j]) << i << " " << j;
        }
}
