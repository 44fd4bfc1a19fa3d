// The program main gives the data module its dialog makers, and frees the dialogs still open
// when it stops.
#include "app/Program.h"
#include "core/client/Data.h"
#include "core/client/DataWindows.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Dialogs.h"
#include "windows/Info.h"
#include "windows/NewRoom.h"
#include "windows/sysmsg.h"

#include <QPointer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs the whole program in an empty temporary folder, makes three dialogs through the data module
// and leaves them open, so that StopProgram has to free them.
TEST(ProgramDialogs, TheDataModuleMakesTheRealDialogsAndStopFreesThem) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    vcl::ScriptedDialogs dialogs; // start-up connects; its message must not block
    ASSERT_TRUE(StartProgram({"trelwyn", "--root", root.path()}));
    // Asserted rather than expected, since the steps below call these makers.
    ASSERT_TRUE(DM->CreateInfoWindow && DM->WindowMakers.value(FormNames::NewRForm) &&
                DM->CreateSysMsgWindow);

    // A QPointer turns null when its widget is destroyed, which lets the last check see the
    // deletion without touching freed memory.
    QPointer<QWidget> info = qobject_cast<QWidget *>(DM->CreateInfoWindow());
    EXPECT_TRUE(qobject_cast<TInfoForm *>(info));
    // The lookup by form name must give the very window just made, not merely one of the same
    // type.
    EXPECT_EQ(FindWindow<IInfoWindow>(FormNames::InfoForm),
              dynamic_cast<IInfoWindow *>(info.data()));
    QPointer<QWidget> newRoom = qobject_cast<QWidget *>(DM->ShowSingleWindow(FormNames::NewRForm));
    EXPECT_TRUE(qobject_cast<TNewRForm *>(newRoom));
    EXPECT_NE(FindWindow<INewRoomDialog>(FormNames::NewRForm), nullptr);
    QPointer<QWidget> message = qobject_cast<QWidget *>(DM->CreateSysMsgWindow());
    EXPECT_NE(dynamic_cast<ISysMsgWindow *>(message.data()), nullptr);
    for (QWidget *w : {info.data(), newRoom.data(), message.data()})
        w->show();

    StopProgram();
    EXPECT_TRUE(info.isNull() && newRoom.isNull() && message.isNull());
}

} // namespace
