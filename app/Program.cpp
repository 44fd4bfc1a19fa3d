#include "app/Program.h"

#include "core/Data.h"
#include "core/Res.h"
#include "core/pub.h"
#include "platform/vcl/Application.h"

#include <QApplication>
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

    // The logon window and the voice engine join here as they are built; the logon window is
    // shown last. The hidden main form is never shown and has no taskbar button.
    // Without a logon window yet, this connects to the chat server where its first show would.
    DM->ShowLogonWindow();
    return true;
}

void StopProgram() {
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
