// The room window's camera setting offscreen over the fake camera: the stored camera applied when
// the window opens (one lacking items takes their defaults, one that is no setting leaves it
// without a camera), the configuration window opened by "Options" with the camera's dialogs and
// the capture speed, "Set Camera" through the source dialog, "Close Camera", a configuration
// window whose room window has closed, and the boxes that say when there is no camera.
#include "tests/support/Timeout.h"

#include "COMPONENTS/SKIN/SKButton.h"
#include "core/client/Data.h"
#include "core/client/pub.h"
#include "core/ui/Res.h"
#include "media/GraphConfigForm.h"
#include "media/VCap.h"
#include "media/opt.h"
#include "platform/vcl/Dialogs.h"
#include "platform/video/FakeCamera.h"
#include "windows/Chat.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPointer>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

video::FakeDevice Camera(const char *id) {
    video::FakeDevice d;
    d.id = id;
    d.name = "Fake Camera"; // both alike: listed as "Fake Camera" and "Fake Camera (2)"
    d.format = {32, 24, 32 * 3};
    d.modes = {{0x56595559, 32, 24, 16, 30, 30, 30}, {0x56595559, 16, 12, 16, 30, 30, 30}};
    d.currentMode = 0;
    d.controls = {{0x980900, "Brightness", video::ControlKind::Integer, 0, 255, 1, 128, 128}};
    return d;
}

// Runs `act` on the modal dialog the next call opens; `seen` tells whether one opened.
void OnModal(std::function<void(QWidget *)> act, bool *seen = nullptr) {
    QTimer::singleShot(0, qApp, [act, seen] {
        QWidget *modal = QApplication::activeModalWidget();
        if (seen)
            *seen = modal != nullptr;
        if (modal)
            act(modal);
    });
}

class RoomCamConfig : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        SetProgramFolder(root.path());
        VCap::ClearCapDevices();
        dm = std::make_unique<TDM>();
        DM = dm.get();
        dm->DataModuleCreate();
        ResForm = &res;
        dm->OwnName = "alice";
        // The room's video link goes to a port of the test's own, never to a fixed one.
        ASSERT_TRUE(videoPort.listen(QHostAddress::LocalHost, 0));
        dm->ServerSettings.VideoPort = videoPort.serverPort();
        cameras.SetDevices({Camera("cam0"), Camera("cam1")});
    }
    void TearDown() override {
        if (TOptForm *form = OptForm())
            form->deleteLater();
        delete w;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ResForm = nullptr;
        DM = nullptr;
        dm.reset();
    }

    QString Path(const char *name) const { return root.path() + "/Data/" + name; }
    QByteArray Stored(const char *name) const {
        QFile f(Path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void Store(const char *name, const QByteArray &bytes) {
        QFile f(Path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // What "Set Camera" stores for a source.
    static TGraphConfig CameraSetting(const QByteArray &source) {
        TGraphConfig c;
        c.WantPreview = c.WantCapture = c.WantBitmaps = true;
        c.WantAudioPreview = false;
        c.VCapSource = source;
        return c;
    }

    void Open() {
        w = new TChatForm;
        w->SetRoomName("Lounge");
        w->SetLobbyName("General Chat");
        w->SetMayUseMedia(true);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w, kTimeout));
    }
    TOptForm *Options() {
        w->VOptBut->click();
        TOptForm *form = OptForm();
        EXPECT_TRUE(form && form->isVisible());
        return form;
    }
    QStringList Listed(TOptForm *form) const {
        QStringList items;
        for (int i = 0; i < form->DialogBox->count(); ++i) {
            const QListWidgetItem *item = form->DialogBox->item(i);
            items << item->text() + "=" + item->data(Qt::UserRole).toString();
        }
        return items;
    }

    QTemporaryDir root;
    std::unique_ptr<TDM> dm;
    TResForm res;
    vcl::ScriptedDialogs boxes;
    QTcpServer videoPort;
    video::FakeVideoBackend cameras;
    QPointer<TChatForm> w;
};

} // namespace

TEST_F(RoomCamConfig, StoredCameraIsAppliedAndOptionsListItsDialogsAndSpeed) {
    ASSERT_TRUE(SaveCamConfigFile(root.path(), CameraSetting("Fake Camera (2)")));
    Store("vspeed.dat", "3\r\n");
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(w->VCapture->VideoSourceMoniker(), "cam1");
    EXPECT_TRUE(w->VCapture->Previewing());

    TOptForm *form = Options();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), "Camera Configuration");
    EXPECT_EQ(form->size(), QSize(161, 327));
    EXPECT_EQ(form->RoomFormName, w->objectName());
    EXPECT_EQ(Listed(form), QStringList({"Video Capture Filter=3", "Video Capture Pin=9"}));
    EXPECT_EQ(form->SBox->count(), 10);
    EXPECT_EQ(form->SBox->currentText(), "3");

    // A new speed: the file and the room's frame timer, a running timer kept running.
    w->CapTimer->start();
    form->SBox->setCurrentIndex(4);
    form->SBoxCloseUp();
    EXPECT_EQ(Stored("vspeed.dat"), "5\r\n");
    EXPECT_EQ(w->CapTimer->interval(), 5000);
    EXPECT_TRUE(w->CapTimer->isActive());
    w->CapTimer->stop();
    form->SBox->setCurrentIndex(0);
    form->SBoxCloseUp();
    EXPECT_EQ(w->CapTimer->interval(), 1000);
    EXPECT_FALSE(w->CapTimer->isActive());

    // Chosen in the box's list: the close-up sees the item that was clicked.
    form->SBox->showPopup();
    QAbstractItemView *list = form->SBox->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window(), kTimeout));
    list->setCurrentIndex(list->model()->index(7, 0));
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Stored("vspeed.dat") == "8\r\n"; }, kTimeout))
        << Stored("vspeed.dat").constData();
    EXPECT_EQ(w->CapTimer->interval(), 8000);

    // A double click shows the chosen dialog of the room's camera.
    form->DialogBox->setCurrentRow(0);
    QString shown;
    OnModal([&](QWidget *modal) {
        shown = modal->objectName();
        modal->close();
    });
    form->DialogBoxDblClick();
    EXPECT_EQ(shown, "CamControlsDialog");

    // "Close Camera": no preview and no stored camera.
    form->Button3Click();
    EXPECT_FALSE(w->VCapture->Previewing());
    EXPECT_FALSE(QFile::exists(Path("cam.cfg")));
}

TEST_F(RoomCamConfig, SetCameraStoresTheChosenSourceAndAppliesIt) {
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_TRUE(w->VCapture->VideoSourceMoniker().isEmpty()); // nothing stored yet
    EXPECT_FALSE(w->VCapture->Previewing());
    TOptForm *form = Options();
    ASSERT_TRUE(form);
    EXPECT_TRUE(Listed(form).isEmpty());
    EXPECT_EQ(form->SBox->currentText(), "1"); // no speed file

    // Cancel changes nothing.
    OnModal([](QWidget *modal) { static_cast<QDialog *>(modal)->reject(); });
    form->Button1Click();
    EXPECT_FALSE(QFile::exists(Path("cam.cfg")));

    QStringList sources;
    OnModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<TFGraphConfig *>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "Camera capture configuration.");
        for (int i = 0; i < dialog->cbVSources->count(); ++i)
            sources << dialog->cbVSources->itemText(i);
        dialog->cbVSources->setCurrentIndex(1);
        dialog->accept();
    });
    form->Button1Click();
    EXPECT_EQ(sources, QStringList({"Fake Camera", "Fake Camera (2)"}));
    const QByteArray stored = Stored("cam.cfg");
    for (const char *item : {"WantDVAudio=0", "WantAudio=0", "WantAudioPreview=0",
                             "DoPreallocFile=0", "UseTempFile=0", "\"VCapSource=Fake Camera (2)\""})
        EXPECT_TRUE(stored.contains(item)) << item;
    for (const char *item : {"WantPreview", "WantCapture", "WantBitmaps"})
        EXPECT_FALSE(stored.contains(item)) << item;
    EXPECT_EQ(w->VCapture->VideoSourceMoniker(), "cam1");
    EXPECT_TRUE(w->VCapture->Previewing());
    EXPECT_EQ(Listed(form).size(), 2); // the new camera's dialogs

    // The source dialog opens on the stored source.
    int selected = -1;
    OnModal([&](QWidget *modal) {
        selected = static_cast<TFGraphConfig *>(modal)->cbVSources->currentIndex();
        static_cast<QDialog *>(modal)->reject();
    });
    form->Button1Click();
    EXPECT_EQ(selected, 1);
}

// A stored setting that lacks items is applied with their defaults; a file that is no setting at
// all, or too large to be one, leaves the camera without a source.
TEST_F(RoomCamConfig, SettingMissingItemsIsAppliedAndOneThatIsNoneLeavesNoCamera) {
    const QByteArray whole = CameraSetting("Fake Camera (2)").SaveToText();
    const struct {
        QByteArray stored;
        QByteArray moniker; // the camera applied; empty: none
    } cases[] = {
        {whole.left(whole.indexOf("ACapSource")), "cam1"},
        {"WantAudio=0,WantDVAudio=0,\"VCapSource=Fake Camera\"", "cam0"},
        {"\"VCapSource=Fake Camera (2)\"", "cam1"}, // every flag true, as a missing flag reads
        {"not a camera setting", ""},
        {QByteArray(64, '\0'), ""},
        {whole + QByteArray(kMaxCamConfigBytes, ' '), ""},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.stored.left(40).constData());
        Store("cam.cfg", k.stored);
        ASSERT_NO_FATAL_FAILURE(Open());
        EXPECT_EQ(w->VCapture->VideoSourceMoniker(), k.moniker);
        EXPECT_EQ(w->VCapture->Previewing(), !k.moniker.isEmpty());
        if (k.moniker.isEmpty())
            EXPECT_EQ(w->CamConfig()->VCapSource, QByteArray());
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(w.isNull());
    }
}

TEST_F(RoomCamConfig, SourceDialogChoosesNoneWhenTheStoredCameraIsGone) {
    ASSERT_TRUE(SaveCamConfigFile(root.path(), CameraSetting("Unplugged Camera")));
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_FALSE(w->VCapture->Previewing());
    TOptForm *form = Options();
    ASSERT_TRUE(form);
    int selected = 0;
    QString text = "?";
    OnModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<TFGraphConfig *>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->cbVSources->count(), 2);
        selected = dialog->cbVSources->currentIndex();
        text = dialog->cbVSources->currentText();
        dialog->reject();
    });
    form->Button1Click();
    EXPECT_EQ(selected, -1);
    EXPECT_EQ(text, QString());
    EXPECT_FALSE(w->VCapture->Previewing());
}

// "Set Camera" and "Start Cap" with nothing to show or send say why in a box.
TEST_F(RoomCamConfig, SetCameraAndStartCapWithoutACameraSaySo) {
    const struct {
        QList<video::FakeDevice> devices;
        const char *says;
    } cases[] = {
        {{}, "No camera found"},
        {{Camera("cam0")}, "No camera is on"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.says);
        cameras.SetDevices(k.devices);
        VCap::ClearCapDevices();
        boxes.shown.clear();
        ASSERT_NO_FATAL_FAILURE(Open());
        w->VCapBut->click();
        EXPECT_EQ(w->VCapBut->Caption(), QStringLiteral("Start Cap"));
        EXPECT_FALSE(w->CapTimer->isActive());
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_EQ(boxes.shown.at(0).kind, vcl::DialogKind::Information);
        EXPECT_TRUE(boxes.shown.at(0).text.startsWith(k.says))
            << boxes.shown.at(0).text.toStdString();

        TOptForm *form = Options();
        ASSERT_TRUE(form);
        bool opened = false;
        OnModal([](QWidget *modal) { static_cast<QDialog *>(modal)->reject(); }, &opened);
        form->Button1Click();
        QCoreApplication::processEvents();
        if (k.devices.isEmpty()) {
            EXPECT_FALSE(opened); // no empty list to choose from
            ASSERT_EQ(boxes.shown.size(), 2);
            EXPECT_EQ(boxes.shown.at(1).kind, vcl::DialogKind::Information);
            EXPECT_EQ(boxes.shown.at(1).text, "No camera found");
        } else {
            EXPECT_TRUE(opened);
            EXPECT_EQ(boxes.shown.size(), 1);
        }
        EXPECT_FALSE(QFile::exists(Path("cam.cfg")));
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(w.isNull());
    }
}

TEST_F(RoomCamConfig, WindowWhoseRoomHasClosedDoesNothing) {
    ASSERT_TRUE(SaveCamConfigFile(root.path(), CameraSetting("Fake Camera")));
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_TRUE(w->VCapture->Previewing());
    QPointer<TOptForm> form = Options();
    ASSERT_TRUE(form);
    const QByteArray stored = Stored("cam.cfg");
    const int interval = w->CapTimer->interval();

    // Closed (its deletion still to come), and then gone: every action leaves the camera
    // setting as it is and opens nothing.
    w->close();
    for (int round = 0; round < 2; ++round) {
        if (round == 0) {
            ASSERT_FALSE(w.isNull());
        } else {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            ASSERT_TRUE(w.isNull());
        }
        bool opened = true;
        OnModal([](QWidget *modal) { modal->close(); }, &opened);
        form->Button1Click();
        QCoreApplication::processEvents();
        EXPECT_FALSE(opened);
        form->DialogBox->clear();
        form->DialogBox->addItem("Video Capture Filter");
        form->DialogBox->item(0)->setData(Qt::UserRole, 3);
        form->DialogBox->setCurrentRow(0);
        opened = true;
        OnModal([](QWidget *modal) { modal->close(); }, &opened);
        form->DialogBoxDblClick();
        QCoreApplication::processEvents();
        EXPECT_FALSE(opened);
        form->Button3Click();
        EXPECT_EQ(Stored("cam.cfg"), stored);
        form->SBox->setCurrentIndex(6);
        form->SBoxCloseUp(); // the speed is still stored; there is no timer to set
        EXPECT_EQ(Stored("vspeed.dat"), "7\r\n");
        if (w)
            EXPECT_EQ(w->CapTimer->interval(), interval);
        form->hide();
        form->show(); // its show finds no room to list dialogs for
        EXPECT_EQ(form->DialogBox->count(), 1);
    }

    // A room that closes while the source dialog is up: the choice is not stored.
    ASSERT_NO_FATAL_FAILURE(Open());
    form = Options();
    ASSERT_TRUE(form);
    OnModal([&](QWidget *modal) {
        w->close();
        static_cast<TFGraphConfig *>(modal)->cbVSources->setCurrentIndex(1);
        static_cast<QDialog *>(modal)->accept();
    });
    form->Button1Click();
    EXPECT_EQ(Stored("cam.cfg"), stored);
}
