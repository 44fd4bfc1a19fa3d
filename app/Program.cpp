#include "app/Program.h"

#include "core/Data.h"
#include "core/First.h"
#include "core/New.h"
#include "core/Res.h"
#include "core/pub.h"
#include "platform/vcl/Application.h"
#include "windows/Main.h"

#include <QApplication>
#include <QPointer>
#include <QStandardPaths>

#include <memory>

namespace {

std::unique_ptr<TDM> &DataModule() {
    static std::unique_ptr<TDM> dm;
    return dm;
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
    vcl::SetApplicationTitle("Trelwyn");

    DataModule() = std::make_unique<TDM>();
    DM = DataModule().get();
    DM->DataModuleCreate();

    HiddenMainForm() = std::make_unique<TResForm>();
    ResForm = HiddenMainForm().get();
    vcl::SetMainForm(ResForm);

    // The logon window, then the voice engine (it joins here once built), then the logon window
    // is shown: its first show connects. The disconnect road makes fresh ones the same way.
    // The hidden main form is never shown and has no taskbar button.
    DM->CreateLogonWindow = [] { return new TFirstForm; };
    // A successful logon opens the lobby window.
    DM->CreateMainWindow = [] { return new TMainForm; };
    QWidget *logon = DM->CreateLogonWindow();
    logon->show();
    return true;
}

void StopProgram() {
    // The logon and registration windows have no owner: those still open go here.
    QList<QPointer<QWidget>> windows;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<TFirstForm *>(w) || qobject_cast<TNewForm *>(w) ||
            qobject_cast<TMainForm *>(w))
            windows.append(w);
    qDeleteAll(windows);
    vcl::SetMainForm(nullptr);
    ResForm = nullptr;
    HiddenMainForm().reset();
    DM = nullptr;
    DataModule().reset();
}

int RunProgram(int argc, char **argv) {
    QApplication app(argc, argv);
    if (!StartProgram(app.arguments()))
        return 1;
    const int code = app.exec();
    StopProgram();
    return code;
}
