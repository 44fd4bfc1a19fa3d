#include "app/Program.h"

#include "core/client/Data.h"
#include "core/client/WindowRegistry.h"
#include "core/ui/BoxWindows.h"
#include "core/ui/DataUi.h"
#include "core/ui/First.h"
#include "core/ui/New.h"
#include "core/ui/Res.h"
#include "core/client/pub.h"
#include "media/Table.h"
#include "media/sfile.h"
#include "media/speexDM.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/DesktopUrlOpener.h"
#include "windows/About.h"
#include "windows/Chat.h"
#include "windows/Favorites.h"
#include "windows/Info.h"
#include "windows/Main.h"
#include "windows/Msg.h"
#include "windows/NewRoom.h"
#include "windows/asdf.h"
#include "windows/sfont.h"
#include "windows/skin.h"
#include "windows/sysmsg.h"

#include <QApplication>
#include <QPointer>
#include <QStandardPaths>

#include <memory>

namespace {

std::unique_ptr<TDM> &DataModule() {
    static std::unique_ptr<TDM> dm;
    return dm;
}

std::unique_ptr<TSpDM> &VoiceEngine() {
    static std::unique_ptr<TSpDM> engine;
    return engine;
}

// The window layer's message boxes, for the whole run.
std::unique_ptr<TBoxWindows> &BoxWindows() {
    static std::unique_ptr<TBoxWindows> boxWindows;
    return boxWindows;
}

std::unique_ptr<TResForm> &HiddenMainForm() {
    static std::unique_ptr<TResForm> form;
    return form;
}

} // namespace

QString ProgramFolderFromArguments(const QStringList &arguments) {
    const qsizetype i = arguments.indexOf("--root");
    if (i >= 0 && i + 1 < arguments.size())
        return arguments[i + 1];
    return ChooseProgramFolder(
        {QCoreApplication::applicationDirPath(),
         QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trelwyn"});
}

bool StartProgram(const QStringList &arguments) {
    const QString folder = ProgramFolderFromArguments(arguments);
    if (folder.isEmpty())
        return false;
    SetProgramFolder(folder);
    QCoreApplication::setApplicationName("Trelwyn");
    vcl::SetApplicationTitle("Trelwyn");
    InstallUiLayer();
    BoxWindows() = std::make_unique<TBoxWindows>();

    DataModule() = std::make_unique<TDM>();
    DM = DataModule().get();
    DM->DataModuleCreate();

    HiddenMainForm() = std::make_unique<TResForm>();
    ResForm = HiddenMainForm().get();
    vcl::SetMainForm(ResForm);

    // The logon window, then the voice engine, then the logon window is shown: its first show
    // connects. The disconnect road makes fresh logon windows the same way. The hidden main form
    // is never shown and has no taskbar button.
    DM->CreateLogonWindow = [] { return new TFirstForm; };
    DM->CreateInfoWindow = [] { return new TInfoForm; };
    DM->WindowMakers[FormNames::NewRForm] = [] { return new TNewRForm; };
    DM->WindowMakers[FormNames::SFontForm] = [] { return new TSFontForm; };
    DM->WindowMakers[FormNames::AboutForm] = [] { return new TAboutForm; };
    DM->WindowMakers[FormNames::FavoritesForm] = [] { return new TFavoritesForm; };
    DM->WindowMakers[FormNames::ASD] = [] { return new TASD; };
    DM->WindowMakers[FormNames::SkinForm] = [] { return new TSkinForm; };
    DM->CreateSysMsgWindow = [] { return new TSMsgForm; };
    DM->CreateMsgWindow = [] { return new TMsgForm; };
    // An accepted file offer opens the send-file dialog in receive mode; the user lists' "Send
    // File" opens it in send mode; the main window's "Received Files" and a completed receive
    // open the received-files window.
    DM->CreateFileWindow = [] { return new TFileForm; };
    DM->OpenSendFileWindow = [](const QByteArray &user) { OpenSendFileForm(user); };
    DM->WindowMakers[FormNames::RFilesForm] = [] { return new TFileTableForm; };
    // A successful logon opens the lobby window.
    DM->CreateMainWindow = [] { return new TMainForm; };
    // RJoinRoom opens the room window.
    DM->CreateRoomWindow = [] { return new TChatForm; };
    QObject *logon = DM->CreateLogonWindow();
    VoiceEngine() = std::make_unique<TSpDM>();
    SpDM = VoiceEngine().get();
    SpDM->DataModuleCreate();
    Windows().Show(logon);
    return true;
}

void StopProgram() {
    // The boxes still up go first, with what waits for them.
    BoxWindows().reset();
    // The logon and registration windows and the dialogs have no owner: those still open go
    // here.
    QList<QPointer<QWidget>> windows;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<TFirstForm *>(w) || qobject_cast<TNewForm *>(w) ||
            qobject_cast<TInfoForm *>(w) || qobject_cast<TNewRForm *>(w) ||
            qobject_cast<TSFontForm *>(w) || qobject_cast<TAboutForm *>(w) ||
            qobject_cast<TSMsgForm *>(w) || qobject_cast<TMainForm *>(w) ||
            qobject_cast<TSkinForm *>(w) || qobject_cast<TFileForm *>(w) ||
            qobject_cast<TFileTableForm *>(w))
            windows.append(w);
    // The favorites window writes its folders and records as it closes.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<TFavoritesForm *>(w)) {
            w->close();
            windows.append(w);
        }
    qDeleteAll(windows);
    // The voice engine goes first: it waits for its capture threads and reads DM's own name.
    SpDM = nullptr;
    VoiceEngine().reset();
    vcl::SetMainForm(nullptr);
    ResForm = nullptr;
    HiddenMainForm().reset();
    DM = nullptr;
    DataModule().reset();
}

int RunProgram(int argc, char **argv) {
    QApplication app(argc, argv);
    // Addresses go to the desktop's handler (tests that start the program install a recorder).
    vcl::InstallDesktopUrlOpener();
    if (!StartProgram(app.arguments()))
        return 1;
    const int code = app.exec();
    StopProgram();
    return code;
}
