// The sentinel for tests of the program against the test chat server: a keep-alive with a
// marker of its own, sent after whatever the program sent. Once the server has the marker it
// has everything sent before it, and the program has everything the server answered before
// the marker's answer.
#pragma once

#include "core/client/Data.h"
#include "core/wire/Commands.h"
#include "tests/support/Timeout.h"
#include "testserver/ChatServer.h"

#include <QByteArray>
#include <QTest>

// Sends the next marker (counted in markers) and waits for the server to have it; false when
// it never arrives.
[[nodiscard]] inline bool SettleWithServer(TDM &dm, const testserver::ChatServer &server,
                                           int &markers) {
    const QByteArray marker = "marker" + QByteArray::number(++markers);
    dm.SendCommand(MakeCommand("p", {marker}));
    return QTest::qWaitFor(
        [&] {
            for (const testserver::ReceivedCommand &c : server.ReceivedWord("p"))
                if (c.Fields.value(0) == marker)
                    return true;
            return false;
        },
        kTimeout);
}
