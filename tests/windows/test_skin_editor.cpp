// The skin editor, offscreen, over a data module under a private program folder and the real
// lobby window: its tree and panels, the colour sliders, edits, named colours, the custom colour
// and the swatches; the style panel's Save per node; the border width; the background picture
// reaching the lobby user list; the lobby skin; saving, loading and restoring skin files with the
// backup; each change reaching the open windows; and the files that cannot be read or written.
#include "tests/support/DispatchFakes.h"
#include "tests/support/Timeout.h"
#include "tests/windows/DialogTestSupport.h"

#include "COMPONENTS/SKIN/SKButton.h"
#include "COMPONENTS/SKIN/SKComboBox.h"
#include "COMPONENTS/SKIN/SKEdit.h"
#include "COMPONENTS/SKIN/SKForm.h"
#include "COMPONENTS/SKIN/SKLib.h"
#include "COMPONENTS/SKIN/SKPanel.h"
#include "core/client/SkinEdit.h"
#include "core/client/SkinPicture.h"
#include "core/wire/SkinFile.h"
#include "platform/vcl/Application.h"
#include "windows/About.h"
#include "windows/Chat.h"
#include "windows/Main.h"
#include "windows/Msg.h"
#include "windows/UserList.h"
#include "windows/skin.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTreeWidget>
#include <QtEndian>

#include <tuple>

using namespace fakes;

namespace {

QByteArray ReadAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteAll(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray BmpOf(int w, int h, QColor colour) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "BMP");
    return bytes;
}

// A colour reads as mostly red, as a button face tinted red does.
bool Reddish(QColor c) { return c.red() > 2 * c.green() + 20 && c.red() > 2 * c.blue() + 20; }

// Holds at its centre a pixel of the colour the predicate asks for: the button's face.
bool FaceIs(QWidget *button, bool (*test)(QColor)) {
    const QImage face = button->grab().toImage();
    return test(face.pixelColor(face.width() / 2, face.height() / 4));
}

class SkinEditor : public DataModuleFixture {
protected:
    void SetUp() override {
        DataModuleFixture::SetUp();
        vcl::SetMainForm(&program);
        dm->WindowMakers[FormNames::SkinForm] = [] { return new TSkinForm; };
        defaultSkin = ReadAll(Path("Data/def.skn"));
        ASSERT_EQ(defaultSkin.size(), 260); // written at start-up from the defaults
    }
    void TearDown() override {
        QList<QPointer<QWidget>> windows;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<TSkinForm *>(w) || qobject_cast<TMainForm *>(w) ||
                qobject_cast<TAboutForm *>(w) || qobject_cast<TChatForm *>(w) ||
                qobject_cast<TMsgForm *>(w))
                windows.append(w);
        qDeleteAll(windows);
        vcl::SetMainForm(nullptr);
        DataModuleFixture::TearDown();
    }
    QString Path(const QString &name) const { return root.path() + "/" + name; }

    // The editor as the lobby window's "Skin Editor" item opens it.
    TSkinForm *Open() {
        auto *form = qobject_cast<TSkinForm *>(dm->ShowSingleWindow(FormNames::SkinForm));
        EXPECT_TRUE(form && QTest::qWaitForWindowExposed(form));
        if (form) {
            form->OpenFileDialog = [this](const QString &caption, const QString &folder,
                                          const QString &filter) {
                asked << (caption + "|" + folder + "|" + filter);
                return answers.isEmpty() ? QString() : answers.takeFirst();
            };
            form->SaveFileDialog = form->OpenFileDialog;
            form->ColourDialog = [this](TColor) { return customColour; };
        }
        return form;
    }
    TMainForm *OpenLobby() {
        auto *w = new TMainForm;
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        return w;
    }
    static void ClickNode(TSkinForm *form, int node) {
        QTreeWidgetItemIterator it(form->TV);
        for (; *it; ++it)
            if ((*it)->data(0, Qt::UserRole).toInt() == node)
                break;
        ASSERT_TRUE(*it) << node;
        form->TV->scrollToItem(*it);
        const QPoint at = form->TV->visualItemRect(*it).center();
        ASSERT_TRUE(form->TV->viewport()->rect().contains(at)) << node;
        QTest::mouseClick(form->TV->viewport(), Qt::LeftButton, {}, at);
    }
    static void Click(QAbstractButton *button) { QTest::mouseClick(button, Qt::LeftButton); }
    // A radio button takes a click on its circle (its middle may lie past its caption).
    static void Choose(QAbstractButton *radio) {
        QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(6, radio->height() / 2));
    }
    static void TypeInto(QLineEdit *edit, const QString &text) {
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }
    // The panel shown on the right, by its component name.
    static QString ShownPanel(TSkinForm *form) {
        QStringList shown;
        for (TSKPanel *p :
             {form->StylePanel, form->ColorPanel, form->ImgPanel, form->SizePanel, form->LSPanel})
            if (p->isVisible())
                shown << p->objectName();
        return shown.join(",");
    }
    TSkinSettings SavedSkin() const {
        TSkinSettings skin;
        (void)ReadSkinFile(ReadAll(Path("Data/def.skn")), skin);
        return skin;
    }
    QByteArray SavedPicture() const {
        TSkinSettings skin;
        return ReadSkinFile(ReadAll(Path("Data/def.skn")), skin);
    }

    QWidget program; // stands in for the hidden main form
    vcl::ScriptedDialogs dialogs;
    boxes::TScriptedBoxes boxes;
    QByteArray defaultSkin;
    QStringList asked;
    QStringList answers;
    std::optional<TColor> customColour;
};

TEST_F(SkinEditor, OpensOnTheStylePanelWithTheTreeAndMakesTheBackup) {
    ASSERT_FALSE(QFileInfo::exists(Path("Data/def_old.skn")));
    TSkinForm *form = Open();
    EXPECT_EQ(form->windowTitle(), "Skin Editor");
    EXPECT_EQ(form->Frame->Caption(), "Skin Editor");
    EXPECT_EQ(form->objectName(), FormNames::SkinForm);
    EXPECT_EQ(ShownPanel(form), "StylePanel");
    EXPECT_EQ(form->CurrentNode(), 0);
    EXPECT_TRUE(form->Style1Check->isChecked()); // the main style code 3
    EXPECT_EQ(form->TV->topLevelItemCount(), 19);
    EXPECT_EQ(form->TV->topLevelItem(1)->text(0), "Form");
    EXPECT_EQ(form->TV->topLevelItem(1)->childCount(), 3);
    EXPECT_EQ(form->TV->topLevelItem(1)->child(2)->text(0), "Border width");
    // The backup is the skin as it was when the editor was first made.
    EXPECT_EQ(ReadAll(Path("Data/def_old.skn")), defaultSkin);
    // Each panel's controls lie inside it, apart from one another.
    for (int node : {0, 2, 4, 5, 18}) {
        ClickNode(form, node);
        const QStringList faults = dialogtest::LayoutFaults(form);
        EXPECT_TRUE(faults.isEmpty())
            << ShownPanel(form).toStdString() << ": " << faults.join("; ").toStdString();
    }
    // One editor at a time: the item shows the open one.
    EXPECT_EQ(dm->ShowSingleWindow(FormNames::SkinForm), form);

    // A later editor leaves an existing backup alone.
    QPointer<TSkinForm> first = form;
    form->close();
    ASSERT_TRUE(WindowGone(first));
    WriteAll(Path("Data/def_old.skn"), "older");
    Open();
    EXPECT_EQ(ReadAll(Path("Data/def_old.skn")), "older");
}

TEST_F(SkinEditor, EachColourNodeShowsItsOwnColourAndTypedPartsAreStoredAtOnce) {
    dm->Skin.TalkButtonColor = 0x302010;
    dm->Skin.TalkButtonFontColor = 0x654321;
    dm->Skin.ButtonsColor = 0x7E7E7E;
    TSkinForm *form = Open();
    ClickNode(form, 19); // "Talk button color"
    EXPECT_EQ(ShownPanel(form), "ColorPanel");
    EXPECT_EQ(form->RSlider->value(), 0x10);
    EXPECT_EQ(form->GSlider->value(), 0x20);
    EXPECT_EQ(form->BSlider->value(), 0x30);
    EXPECT_EQ(form->REdit->text(), "16");
    EXPECT_EQ(form->ExPanel->Color(), 0x302010u);

    // 300 gives the slider, and the red part, 255; the talk button colour is stored, not the
    // buttons colour.
    TypeInto(form->REdit, "300");
    EXPECT_EQ(form->RSlider->value(), 255);
    EXPECT_EQ(dm->Skin.TalkButtonColor, 0x3020FFu);
    EXPECT_EQ(dm->Skin.ButtonsColor, 0x7E7E7Eu);
    EXPECT_EQ(form->EditedColour(), 0x3020FFu);
    // A text that is no number gives 0.
    TypeInto(form->GEdit, "x1");
    EXPECT_EQ(dm->Skin.TalkButtonColor, 0x3000FFu);

    ClickNode(form, 20); // "Talk button font color": its own colour
    EXPECT_EQ(form->RSlider->value(), 0x21);
    EXPECT_EQ(form->BSlider->value(), 0x65);

    // A named colour and the custom colour are stored as they are chosen.
    ClickNode(form, 8); // "Edits color"
    form->ColorBox->setCurrentIndex(9);
    emit form->ColorBox->activated(9); // "Red"
    EXPECT_EQ(dm->Skin.EditsColor, 0x0000FFu);
    EXPECT_EQ(form->RSlider->value(), 255);
    customColour = 0x00AA00;
    Click(form->ColBut);
    EXPECT_EQ(dm->Skin.EditsColor, 0x00AA00u);
    EXPECT_EQ(form->GEdit->text(), "170");
    customColour.reset(); // cancelled: nothing changes
    Click(form->ColBut);
    EXPECT_EQ(dm->Skin.EditsColor, 0x00AA00u);
    // Nothing of this was written: only the panels' Saves write.
    EXPECT_EQ(ReadAll(Path("Data/def.skn")), defaultSkin);
}

TEST_F(SkinEditor, SwatchesShowTheSkinAndAClickOnOneStoresNothing) {
    TSkinForm *form = Open();
    EXPECT_EQ(form->Swatches[0]->Colour(), dm->Skin.FormColor);
    EXPECT_EQ(form->Swatches[13]->Colour(), dm->Skin.LabelColor);
    ClickNode(form, 6); // "Buttons color"
    const TColor before = dm->Skin.ButtonsColor;
    QTest::mouseClick(form->Swatches[1], Qt::LeftButton); // the border colour
    EXPECT_EQ(form->EditedColour(), dm->Skin.BorderColor);
    EXPECT_EQ(form->RSlider->value(), 0x80);
    EXPECT_EQ(dm->Skin.ButtonsColor, before);
    // Stored by a typed part, the swatches follow.
    TypeInto(form->BEdit, "0");
    EXPECT_EQ(form->Swatches[8]->Colour(), 0x008080u);
}

TEST_F(SkinEditor, ASliderDragShowsTheColourAndItsReleaseStoresItOnColourNodesOnly) {
    TSkinForm *form = Open();
    auto drag = [&](TColourSlider *slider) {
        QStyleOptionSlider option;
        option.initFrom(slider);
        option.orientation = Qt::Horizontal;
        option.minimum = slider->minimum();
        option.maximum = slider->maximum();
        option.sliderPosition = option.sliderValue = slider->value();
        const QPoint handle =
            slider->style()
                ->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider)
                .center();
        const QPoint end(slider->width() * 2, handle.y());
        QTest::mousePress(slider, Qt::LeftButton, {}, handle);
        QMouseEvent move(QEvent::MouseMove, QPointF(end), slider->mapToGlobal(QPointF(end)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(slider, &move);
        QTest::mouseRelease(slider, Qt::LeftButton, {}, end);
    };
    struct Case {
        const char *name;
        int node;
        bool stored;
    } cases[] = {{"Label color", 11, true}, {"Form", 1, false}, {"Background Image", 5, false}};
    for (const Case &c : cases) {
        ClickNode(form, 2); // "Color": the colour panel with the form colour
        form->RSlider->setValue(0);
        ClickNode(form, c.node);
        const TSkinSettings before = dm->Skin;
        drag(form->RSlider);
        EXPECT_EQ(form->RSlider->value(), 255) << c.name;
        EXPECT_EQ(form->REdit->text(), "255") << c.name;
        EXPECT_EQ(skinedit::RedOf(form->EditedColour()), 255) << c.name;
        TSkinSettings expected = before;
        if (c.stored)
            expected.LabelColor = form->EditedColour();
        EXPECT_EQ(dm->Skin, expected) << c.name;
    }
}

TEST_F(SkinEditor, FormTakesNoColourAndTheSkinIsReappliedUnchanged) {
    TSkinForm *form = Open();
    ClickNode(form, 2);
    ClickNode(form, 1); // "Form": only the current node
    EXPECT_EQ(form->CurrentNode(), 1);
    EXPECT_EQ(ShownPanel(form), "ColorPanel");
    const TSkinSettings before = dm->Skin;
    TypeInto(form->REdit, "1");
    Click(form->SColBut);
    EXPECT_EQ(dm->Skin, before);
    EXPECT_EQ(SavedSkin(), before);
}

TEST_F(SkinEditor, TheButtonsTurnRedInEveryOpenWindowAndTheChoiceSurvivesARestart) {
    TMainForm *lobby = OpenLobby();
    TAboutForm *about = ShowAboutForm();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(about));
    TSkinForm *form = Open();
    ASSERT_FALSE(FaceIs(lobby->JoinBut, Reddish));
    ClickNode(form, 6); // "Buttons color"
    TypeInto(form->REdit, "255");
    TypeInto(form->GEdit, "0");
    TypeInto(form->BEdit, "0");
    EXPECT_EQ(dm->Skin.ButtonsColor, 0x0000FFu);
    EXPECT_EQ(dm->SLib->ButtonColor, 0x0000FFu);
    // The lobby window is re-skinned; the about box, which is not, repaints from SLib.
    EXPECT_TRUE(QTest::qWaitFor([&] { return FaceIs(lobby->JoinBut, Reddish); }, kTimeout));
    EXPECT_TRUE(FaceIs(about->OKBut, Reddish));
    EXPECT_TRUE(FaceIs(form->SColBut, Reddish));
    Click(form->SColBut); // "Save"
    EXPECT_EQ(SavedSkin().ButtonsColor, 0x0000FFu);

    // A restart reads it back.
    qDeleteAll(QList<QWidget *>{form, about, lobby});
    DM = nullptr;
    dm.reset();
    dm = std::make_unique<TDM>();
    DM = dm.get();
    dm->DataModuleCreate();
    EXPECT_EQ(dm->Skin.ButtonsColor, 0x0000FFu);
    EXPECT_EQ(dm->SLib->ButtonColor, 0x0000FFu);
}

// The form colour reaches every open skinned window at each change: the lobby, the editor, a
// room window and a private window.
TEST_F(SkinEditor, TheFormColourReachesEveryOpenRoomAndPrivateWindow) {
    dm->Skin.FormColor = 0x000000;
    TMainForm *lobby = OpenLobby();
    // A room window registered as the join registers it.
    auto *room = new TChatForm;
    const QByteArray roomForm = NewWindowName(kRoomWindowPrefix);
    room->setObjectName(QString::fromLatin1(roomForm));
    dm->ChatFormTable->AppendRecord({roomForm, QByteArray("Music"), QByteArray("0")});
    room->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(room));
    TMsgForm *chat = OpenPrivateWindow("bob");
    ASSERT_TRUE(chat && QTest::qWaitForWindowExposed(chat));
    TSkinForm *form = Open();
    const QList<QWidget *> windows{lobby, form, room, chat};

    ClickNode(form, 2); // "Form color"
    for (const auto &[edit, value, colour] :
         {std::tuple{form->REdit, "200", 0x0000C8u}, std::tuple{form->GEdit, "100", 0x0064C8u},
          std::tuple{form->BEdit, "50", 0x3264C8u}}) {
        TypeInto(edit, value);
        ASSERT_EQ(dm->Skin.FormColor, colour);
        for (QWidget *w : windows)
            EXPECT_EQ(w->palette().color(QPalette::Window), ToQColor(colour))
                << w->objectName().toStdString() << " after " << value;
    }
}

TEST_F(SkinEditor, TheStyleSaveFollowsTheCurrentNode) {
    TSkinForm *form = Open();
    // "Mac OS style" on "Buttons style": only the buttons code, written.
    ClickNode(form, 12);
    EXPECT_TRUE(form->Style3Check->isChecked()); // the buttons code 5
    Choose(form->MacOSCheck);
    Click(form->StyleBut);
    TSkinSettings expected;
    expected.ButtonsStyleCode = 2;
    EXPECT_EQ(dm->Skin, expected);
    EXPECT_EQ(SavedSkin(), expected);
    EXPECT_EQ(dm->SLib->MBStyle(), TSKUIStyle::MacOS);

    // On "Main Style": all four codes and the Mac OS colours.
    ClickNode(form, 0);
    EXPECT_TRUE(form->Style1Check->isChecked());
    Choose(form->MacOSCheck);
    Click(form->StyleBut);
    expected.MainStyleCode = expected.MainMenuStyleCode = expected.PopupMenuStyleCode = 2;
    expected.FormColor = expected.BorderColor = 0xE7E7E7;
    EXPECT_EQ(dm->Skin, expected);
    EXPECT_EQ(SavedSkin(), expected);
    EXPECT_EQ(dm->SLib->MTStyle(), TSKUIStyle::MacOS);
    EXPECT_EQ(form->Frame->palette().color(QPalette::Window), QColor(0xE7, 0xE7, 0xE7));

    // A code outside 1 to 5 chooses no radio button; Save then changes no style.
    dm->Skin.MainMenuStyleCode = 9;
    ClickNode(form, 13);
    for (QAbstractButton *r :
         {(QAbstractButton *)form->XPCheck, (QAbstractButton *)form->MacOSCheck,
          (QAbstractButton *)form->Style1Check, (QAbstractButton *)form->Style2Check,
          (QAbstractButton *)form->Style3Check})
        EXPECT_FALSE(r->isChecked());
    Click(form->StyleBut);
    EXPECT_EQ(dm->Skin.MainMenuStyleCode, 9);
    EXPECT_EQ(SavedSkin().MainMenuStyleCode, 9); // applied and written all the same

    // Another node: nothing changed, nothing written.
    ClickNode(form, 14);
    ClickNode(form, 1);
    EXPECT_EQ(ShownPanel(form), "StylePanel");
    Choose(form->XPCheck);
    QFile::remove(Path("Data/def.skn"));
    Click(form->StyleBut);
    EXPECT_EQ(dm->Skin.PopupMenuStyleCode, 2);
    EXPECT_FALSE(QFileInfo::exists(Path("Data/def.skn")));
}

TEST_F(SkinEditor, ABorderWidthIsOneByte) {
    TSkinForm *form = Open();
    ClickNode(form, 4);
    EXPECT_EQ(ShownPanel(form), "SizePanel");
    EXPECT_EQ(form->SizeEdit->text(), "2");
    struct Case {
        const char *text;
        int width;
    } cases[] = {{"300", 44}, {"999999999", 255}, {"5", 5}, {"wide", 0}};
    for (const Case &c : cases) {
        form->SizeEdit->setText(c.text);
        Click(form->SZBut);
        EXPECT_EQ(dm->Skin.BorderWidth, c.width) << c.text;
        EXPECT_EQ(std::uint8_t(ReadAll(Path("Data/def.skn")).at(40)), c.width) << c.text;
        EXPECT_EQ(form->Frame->BWidth(), c.width) << c.text;
    }
}

TEST_F(SkinEditor, TheBackgroundPictureReachesTheLobbyUserList) {
    TMainForm *lobby = OpenLobby();
    TSkinForm *form = Open();
    auto listPixel = [&] { return lobby->VTS->viewport()->grab().toImage().pixelColor(3, 3); };
    ASSERT_EQ(listPixel(), QColor(Qt::black));
    WriteAll(Path("pictures/red.bmp"), BmpOf(40, 30, Qt::red));
    WriteAll(Path("pictures/huge.bmp"), [] {
        QByteArray b = BmpOf(4, 4, Qt::red);
        qToLittleEndian<qint32>(20000, b.data() + 18);
        return b;
    }());
    WriteAll(Path("pictures/text.bmp"), "not a picture at all");

    // Load is for the picture node only.
    ClickNode(form, 5);
    EXPECT_EQ(ShownPanel(form), "ImgPanel");
    ClickNode(form, 1);
    answers << Path("pictures/red.bmp");
    Click(form->LImgBut);
    EXPECT_TRUE(dm->SkinBackground.isNull());

    // Files that are no bitmap, or too large a one, are refused with a message.
    ClickNode(form, 5);
    struct Case {
        const char *file;
        const char *message;
    } refused[] = {{"pictures/huge.bmp", "is too large"},
                   {"pictures/text.bmp", "could not be read as a bitmap"},
                   {"pictures/missing.bmp", "could not be read"}};
    for (const Case &c : refused) {
        dialogs.shown.clear();
        answers << Path(c.file);
        Click(form->LImgBut);
        ASSERT_EQ(dialogs.shown.size(), 1) << c.file;
        EXPECT_EQ(dialogs.shown[0].kind, vcl::DialogKind::Error);
        EXPECT_TRUE(dialogs.shown[0].text.contains(c.message))
            << dialogs.shown[0].text.toStdString();
        EXPECT_TRUE(dm->SkinBackground.isNull()) << c.file;
    }

    // A bitmap is shown, and only "Save Background" applies and writes it.
    answers << Path("pictures/red.bmp");
    Click(form->LImgBut);
    EXPECT_EQ(asked.last(), "Open||All (*.bmp);;Bitmaps (*.bmp)");
    EXPECT_EQ(dm->SkinBackground.size(), QSize(40, 30));
    ASSERT_TRUE(form->Img->pixmap().toImage().pixelColor(5, 5) == QColor(Qt::red));
    EXPECT_EQ(ReadAll(Path("Data/def.skn")), defaultSkin);
    EXPECT_EQ(listPixel(), QColor(Qt::black));
    Click(form->SImgBut);
    EXPECT_EQ(listPixel(), QColor(Qt::red));
    EXPECT_EQ(ReadSkinPicture(SavedPicture()).Picture.size(), QSize(40, 30));

    // Clear: no picture, written, and the list goes back to black.
    Click(form->ClImgBut);
    EXPECT_TRUE(dm->SkinBackground.isNull());
    EXPECT_TRUE(SavedPicture().isEmpty());
    EXPECT_EQ(listPixel(), QColor(Qt::black));
    EXPECT_EQ(ReadAll(Path("Data/def.skn")).size(), 260);
}

TEST_F(SkinEditor, LobbySkinsAreLoadedWhenTheyReadAndTheDefaultOneDeletesTheChoice) {
    TSkinForm *form = Open();
    QByteArray lobbySkin;
    for (int i = 0; i < 12; ++i) {
        QByteArray size(4, '\0');
        qToLittleEndian<qint32>(10 + i, size.data());
        lobbySkin += size;
    }
    WriteAll(Path("skins/blue.msk"), lobbySkin);
    WriteAll(Path("skins/cut.msk"), lobbySkin.left(30));

    ClickNode(form, 18);
    EXPECT_EQ(ShownPanel(form), "LSPanel");
    EXPECT_FALSE(form->LSDBut->isEnabled()); // no "Data\def.msk"

    // A file too short for its sizes, or one that is no file, changes nothing and says so.
    for (const char *bad : {"skins/cut.msk", "skins"}) {
        dialogs.shown.clear();
        answers << Path(bad);
        Click(form->LSLBut);
        ASSERT_EQ(dialogs.shown.size(), 1) << bad;
        EXPECT_TRUE(dialogs.shown[0].text.contains("could not be read")) << bad;
        EXPECT_FALSE(QFileInfo::exists(Path("Data/lobsk.dat"))) << bad;
    }
    EXPECT_EQ(asked.last(), "Open|" + Path("Data") + "|Lobby skin files (*.msk)");

    answers << Path("skins/blue.msk");
    Click(form->LSLBut);
    EXPECT_EQ(ReadAll(Path("Data/lobsk.dat")),
              QFileInfo(Path("skins/blue.msk")).absoluteFilePath().toUtf8() + "\r\n");
    // The file dialog leaves no stray click behind: the user's next click on the tree acts.
    ClickNode(form, 2);
    EXPECT_EQ(form->CurrentNode(), 2);

    // "Default" with "Data\def.msk": applied, and the choice deleted.
    WriteAll(Path("Data/def.msk"), lobbySkin);
    ClickNode(form, 18);
    EXPECT_TRUE(form->LSDBut->isEnabled());
    Click(form->LSDBut);
    EXPECT_FALSE(QFileInfo::exists(Path("Data/lobsk.dat")));
}

TEST_F(SkinEditor, SaveSkinNamesTheFileByTheFirstDotOfItsNameInADottedFolder) {
    TSkinForm *form = Open();
    ASSERT_TRUE(QDir().mkpath(Path("my.skins")));
    dm->Skin.LabelColor = 0x112233;
    answers << Path("my.skins/night.theme.old");
    ClickNode(form, 15);
    EXPECT_EQ(asked.last(), "Save As|" + Path("Data") + "|Qel skin files (*.skn);;All files (*.*)");
    EXPECT_EQ(ReadAll(Path("my.skins/night.skn")), SkinFileBytes(dm->Skin, {}));
    EXPECT_EQ(QDir(Path("my.skins")).entryList(QDir::Files), QStringList{"night.skn"});
    // Cancelled: nothing.
    ClickNode(form, 15);
    EXPECT_EQ(QDir(Path("my.skins")).entryList(QDir::Files), QStringList{"night.skn"});
}

TEST_F(SkinEditor, LoadSkinReadsTheFileWholeBeforeItCopiesItAndKeepsTheBackup) {
    TSkinForm *form = Open();
    QFile::remove(Path("Data/def_old.skn")); // no backup yet
    TSkinSettings blue;
    blue.ButtonsColor = 0xFF0000;
    blue.MainStyleCode = 1;
    const QByteArray blueFile = SkinFileBytes(blue, BmpOf(3, 2, Qt::green));
    WriteAll(Path("skins/blue.skn"), blueFile);
    ASSERT_TRUE(QDir().mkpath(Path("skins/folder.skn")));
    {
        QFile huge(Path("skins/huge.skn"));
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        ASSERT_TRUE(huge.resize(kMaxSkinFileBytes + 1));
    }

    // Unreadable files leave the settings, "Data\def.skn" and the backup as they were.
    struct Case {
        const char *file;
        const char *message;
    } refused[] = {{"skins/folder.skn", "could not be read."},
                   {"skins/missing.skn", "could not be read."},
                   {"skins/huge.skn", "larger than 64 MB"}};
    for (const Case &c : refused) {
        dialogs.shown.clear();
        answers << Path(c.file);
        ClickNode(form, 16);
        ASSERT_EQ(dialogs.shown.size(), 1) << c.file;
        EXPECT_TRUE(dialogs.shown[0].text.contains(c.message))
            << dialogs.shown[0].text.toStdString();
        EXPECT_EQ(dm->Skin, TSkinSettings()) << c.file;
        EXPECT_EQ(ReadAll(Path("Data/def.skn")), defaultSkin) << c.file;
        EXPECT_FALSE(QFileInfo::exists(Path("Data/def_old.skn"))) << c.file;
    }

    answers << Path("skins/blue.skn");
    ClickNode(form, 16);
    EXPECT_EQ(asked.last(), "Open|" + Path("Data") + "|Qel skin files (*.skn);;All files (*.*)");
    EXPECT_EQ(dm->Skin, blue);
    EXPECT_EQ(dm->SkinBackground.size(), QSize(3, 2));
    EXPECT_EQ(dm->SLib->ButtonColor, 0xFF0000u);
    EXPECT_EQ(ReadAll(Path("Data/def_old.skn")), defaultSkin);
    EXPECT_EQ(ReadAll(Path("Data/def.skn")), blueFile);
    EXPECT_EQ(ShownPanel(form), "StylePanel");
    EXPECT_TRUE(form->XPCheck->isChecked());
    EXPECT_EQ(form->Swatches[8]->Colour(), 0xFF0000u);

    // "Default skin" restores the backup over "Data\def.skn".
    ClickNode(form, 17);
    EXPECT_EQ(dm->Skin, TSkinSettings());
    EXPECT_TRUE(dm->SkinBackground.isNull());
    EXPECT_EQ(ReadAll(Path("Data/def.skn")), defaultSkin);
    EXPECT_TRUE(form->Style1Check->isChecked());
    // Without a backup it does nothing.
    QFile::remove(Path("Data/def_old.skn"));
    dm->Skin.LabelColor = 1;
    dialogs.shown.clear();
    ClickNode(form, 17);
    EXPECT_EQ(dm->Skin.LabelColor, 1u);
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(SkinEditor, DefSknThatCannotBeWrittenIsKeptWholeAndTheUserIsTold) {
    TSkinForm *form = Open();
    // "Data\def.skn" replaced by a folder with a file in it: the write cannot take its place.
    QFile::remove(Path("Data/def.skn"));
    WriteAll(Path("Data/def.skn/keep"), "kept");
    ClickNode(form, 4);
    form->SizeEdit->setText("3");
    Click(form->SZBut);
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].text, "The file \"Data\\def.skn\" could not be written.");
    EXPECT_EQ(ReadAll(Path("Data/def.skn/keep")), "kept");
    // No half-written file is left beside it.
    const QStringList left = QDir(Path("Data")).entryList(QDir::Files | QDir::Hidden);
    for (const QString &name : left)
        EXPECT_FALSE(name.startsWith("def.skn")) << name.toStdString();
}

} // namespace
