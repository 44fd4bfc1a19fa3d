// The whole program, started as its main starts it, against the loopback test chat server
// (tests/support/TestServerIni.h: ListenForProgram).
#pragma once

#include "tests/support/TestServerIni.h"
#include "tests/support/Timeout.h"

#include "COMPONENTS/SKIN/SKButton.h"
#include "COMPONENTS/SKIN/SKComboBox.h"
#include "COMPONENTS/SKIN/SKEdit.h"
#include "app/Program.h"
#include "core/ui/First.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Dialogs.h"
#include "testserver/ChatServer.h"

#include <QTemporaryDir>
#include <QTest>

// Ends the program when the test ends, also when an assertion ends it early.
struct ProgramGuard {
    ~ProgramGuard() { StopProgram(); }
};

// The whole program on a program folder of its own against a test chat server, with dialogs
// answered by script: Start() makes the server listen for the program and starts the program
// with the folder as its root; the program ends with the fixture.
struct ProgramOnTestServer {
    [[nodiscard]] bool Start() {
        return root.isValid() && ListenForProgram(server, root.path()) &&
               StartProgram({"trelwyn", "--root", root.path()});
    }

    QTemporaryDir root;
    testserver::ChatServer server;
    vcl::ScriptedDialogs dialogs;
    ProgramGuard guard;
};

// Logs on through the program's logon window once its logon button is enabled; false when it
// never is.
inline bool LogOnThroughWindow(const QString &lobby, const QString &name, const QString &password) {
    auto logon = [] { return vcl::FindFormAs<TFirstForm>(FormNames::FirstForm); };
    if (!QTest::qWaitFor([&] { return logon() && logon()->LoginBut->isEnabled(); }, kTimeout))
        return false;
    TFirstForm *first = logon();
    first->LobbyBox->setCurrentIndex(first->LobbyBox->findText(lobby));
    first->NameBox->setEditText(name);
    first->PassEdit->setText(password);
    QTest::mouseClick(first->LoginBut, Qt::LeftButton);
    return true;
}
