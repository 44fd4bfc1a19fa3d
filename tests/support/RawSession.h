// A second chat client for tests that need two users at once: a bare chat connection of our own
// to the loopback test server, driven by the test, which collects every command it receives.
#pragma once

#include "core/net/ComClient.h"
#include "core/wire/pubEnvelope.h"
#include "tests/support/Timeout.h"

#include <QList>
#include <QTest>

#include <functional>
#include <ostream>

struct TRawCommand {
    QByteArray Word;
    QList<QByteArray> Fields; // up to the last field that is not empty
    bool operator==(const TRawCommand &) const = default;
};

inline std::ostream &operator<<(std::ostream &os, const TRawCommand &c) {
    os << c.Word.constData();
    for (const QByteArray &f : c.Fields)
        os << "|" << f.constData();
    return os;
}

class TRawSession {
public:
    TRawSession() {
        FClient.OnRead = [this](QObject *, TCustomWinSocket *, const QByteArray &payload) {
            QByteArray text = payload.size() > 3 ? DecodePayload(payload) : payload;
            QByteArray word;
            TCommandFields f;
            while (ParseNextCommand(text, word, f)) {
                TRawCommand c{word, {}};
                int last = MaxCommandFields - 1;
                while (last >= 0 && f[last].isEmpty())
                    --last;
                for (int i = 0; i <= last; ++i)
                    c.Fields << f[i];
                Received << c;
            }
        };
    }

    // Connects to 127.0.0.1 at the port and logs on (GetLob, then Login); true once the server
    // answered RLogin "OK".
    bool LogOn(quint16 port, const QByteArray &name, const QByteArray &password,
               const QByteArray &lobby = "General Chat") {
        return LogOnAnswer(port, name, password, lobby) == "OK";
    }
    // The same, answering the first field of the server's RLogin (empty without one).
    QByteArray LogOnAnswer(quint16 port, const QByteArray &name, const QByteArray &password,
                           const QByteArray &lobby = "General Chat") {
        FClient.SetAddress("127.0.0.1");
        FClient.SetPort(port);
        FClient.SetActive(true);
        if (!Wait([&] { return FClient.Active(); }))
            return QByteArray();
        Send(MakeCommand("GetLob", {"8.55"}));
        Send(MakeCommand("Login", {name, password, lobby, "raw-session", ""}));
        if (!WaitFor("RLogin"))
            return QByteArray();
        return Got("RLogin").value(0).Fields.value(0);
    }
    void Send(const QByteArray &commandText) {
        FClient.Socket()->SendText(EncodeCommand(commandText));
    }
    QList<TRawCommand> Got(const QByteArray &word) const {
        QList<TRawCommand> out;
        for (const TRawCommand &c : Received)
            if (c.Word == word)
                out << c;
        return out;
    }
    // Waits until the condition holds (generously).
    static bool Wait(const std::function<bool()> &done) { return QTest::qWaitFor(done, kTimeout); }
    bool WaitFor(const QByteArray &word, int count = 1) {
        return Wait([&] { return Got(word).size() >= count; });
    }

    QList<TRawCommand> Received;

private:
    TComClient FClient;
};
