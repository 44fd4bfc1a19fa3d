// The test server's file of registered accounts: a registered account survives a restart of
// the server (a new server on the same file), its password stored only as a salted hash; a
// damaged file is left unused with a message and the built-in accounts stay as they are.
#include "tests/support/RawSession.h"
#include "testserver/AccountFile.h"
#include "testserver/ChatServer.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using testserver::Account;
using testserver::ChatServer;

namespace {

// Runs servers one after another on a single temporary file, so an account registered over a chat
// connection has to come back through that file. StartServer loads the file before it listens;
// Register and LogOn each open a short-lived connection and hand back the server's answer. Other
// tests leave out the network: they write the file by hand or call the parser directly, then look
// at the account data. A test that restarts must destroy the first server before it starts the
// second, so that nothing carries over except the file.
class AccountFile : public ::testing::Test {
protected:
    // A server on a free port that keeps its accounts in the test's file, as the run starts it.
    std::unique_ptr<ChatServer> StartServer() {
        auto server = std::make_unique<ChatServer>();
        server->AccountsPath = path;
        QString message;
        // Loading also answers true when the file does not exist yet, so the first start in a
        // fresh directory passes here just as a restart does.
        EXPECT_TRUE(testserver::LoadAccountFile(server->Data, path, &message))
            << message.toStdString();
        TServerSettings settings;
        settings.ChatPort = 0;
        EXPECT_TRUE(server->Listen(settings));
        return server;
    }
    // Registers through a chat connection: the answer's first field.
    static QByteArray Register(quint16 port, const QByteArray &name, const QByteArray &password) {
        TRawSession session;
        // A refused logon opens the connection without logging on.
        EXPECT_EQ(session.LogOnAnswer(port, "nobody", "none"), "NO");
        session.Send(MakeCommand("NewUser", {name, password, "826", "Female", "22", "hi there",
                                             name + "@example.org", "machine"}));
        // No answer in time gives an empty array, which is neither "OK" nor "NO", so the caller's
        // comparison fails as well.
        if (!session.WaitFor("RNewUser"))
            return {};
        return session.Got("RNewUser").value(0).Fields.value(0);
    }
    static QByteArray LogOn(quint16 port, const QByteArray &name, const QByteArray &password) {
        TRawSession session;
        return session.LogOnAnswer(port, name, password);
    }
    // A file that cannot be opened reads as empty; a test that looks for absent text must first
    // check that there are bytes at all.
    QByteArray FileBytes() const {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // A failed ASSERT leaves only this function, not the test that called it. The local QFile
    // closes on return, so the bytes are written out before anything reads them.
    void WriteFile(const QByteArray &bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    // dir must stay declared before path, whose initialiser asks it for the file name: members are
    // built in order of declaration.
    QTemporaryDir dir;
    QString path = dir.filePath("accounts.dat");
};

TEST_F(AccountFile, ARegisteredAccountLogsOnAfterARestart) {
    {
        auto server = StartServer();
        ASSERT_EQ(Register(server->Port(), "dora", "pass55"), "OK");
    }
    const QByteArray bytes = FileBytes();
    // An empty file would pass the two checks below without proving anything.
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_FALSE(bytes.contains("pass55")) << "no password in the clear";
    EXPECT_FALSE(bytes.contains("secret1")) << "the built-in accounts are not stored";

    // The first server is gone with its block, so dora can only be known from the file.
    auto server = StartServer();
    EXPECT_EQ(LogOn(server->Port(), "dora", "wrong"), "NO");
    // Registered as dora and found as Dora: the case of a name does not matter at logon.
    EXPECT_EQ(LogOn(server->Port(), "Dora", "pass55"), "OK");
    const Account *dora = server->Data.FindAccount("dora");
    ASSERT_TRUE(dora);
    EXPECT_EQ(dora->Country, "826");
    EXPECT_EQ(dora->About, "hi there");
    EXPECT_EQ(dora->Email, "dora@example.org");
    EXPECT_EQ(LogOn(server->Port(), "alice", "secret1"), "OK");
    // A name the file holds is taken after the restart too.
    EXPECT_EQ(Register(server->Port(), "dora", "other"), "NO");
}

TEST_F(AccountFile, AnAccountAnAdministratorDeletesStaysDeleted) {
    {
        auto server = StartServer();
        ASSERT_EQ(Register(server->Port(), "dora", "pass55"), "OK");
        TRawSession admin;
        ASSERT_TRUE(admin.LogOn(server->Port(), "admin", "secret4"));
        admin.Send(MakeCommand("DelUser", {"dora"}));
        // The deletion must have been carried out before the block destroys the server, so the
        // test polls the data instead of leaving right after the send.
        ASSERT_TRUE(TRawSession::Wait([&] { return !server->Data.FindAccount("dora"); }));
    }
    auto server = StartServer();
    EXPECT_EQ(LogOn(server->Port(), "dora", "pass55"), "NO");
}

TEST_F(AccountFile, FieldsOfAnyBytesComeBackAsTheyWere) {
    // Tab and newline are also what separates fields and lines in the file (see Line below), so
    // they survive only if writing encodes them and parsing undoes it.
    Account a;
    a.Name = "tab\tname";
    a.Password = "p\nw";
    a.About = "line one\r\nline two\t%";
    a.Registered = true;
    Account builtIn;
    builtIn.Name = "alice";
    builtIn.Password = "secret1";
    const auto parsed = testserver::ParseAccountFile(testserver::AccountFileBytes({builtIn, a}));
    ASSERT_TRUE(parsed);
    ASSERT_EQ(parsed->size(), 1) << "only registered accounts are kept";
    EXPECT_EQ(parsed->at(0).Name, a.Name);
    EXPECT_EQ(parsed->at(0).About, a.About);
    // The clear password does not come back from the file, so PasswordMatches has only the salted
    // hash to go by. "p" is tried because it is what would be left of "p\nw" if the newline cut it
    // short.
    EXPECT_TRUE(parsed->at(0).Password.isEmpty());
    EXPECT_TRUE(testserver::PasswordMatches(parsed->at(0), "p\nw"));
    EXPECT_FALSE(testserver::PasswordMatches(parsed->at(0), "p"));
    EXPECT_FALSE(testserver::PasswordMatches(parsed->at(0), ""));
}

// The name becomes the end of the test's name, so googletest needs it unique and without spaces or
// punctuation.
struct DamagedCase {
    const char *name;
    QByteArray bytes;
};

class DamagedAccountFile : public AccountFile, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedAccountFile, IsLeftUnusedWithAMessage) {
    WriteFile(GetParam().bytes);
    testserver::ServerData data = testserver::ServerData::Seeded();
    QString message;
    EXPECT_FALSE(testserver::LoadAccountFile(data, path, &message));
    EXPECT_TRUE(message.contains(path)) << message.toStdString();
    // The count stays at the seeded one even for OneGoodOneBad, where a valid line for dora comes
    // before the broken one: a single bad line rejects the whole file.
    EXPECT_EQ(data.Accounts.size(), testserver::ServerData::Seeded().Accounts.size());
    ASSERT_TRUE(data.FindAccount("alice"));
    EXPECT_EQ(data.FindAccount("alice")->Password, "secret1");
}

// Hex digits in lengths the parser accepts, 32 and 64, so a case that replaces one of them breaks
// that field alone.
const QByteArray kSalt(32, 'a'), kHash(64, 'b');
QByteArray Line(const QByteArray &name, const QByteArray &salt = kSalt,
                const QByteArray &hash = kHash, int extra = 0) {
    // Two tabs join name, salt and hash, and eleven more follow: 13 tabs, so 14 fields, the last
    // eleven empty. An extra of -1 makes 13 fields and 1 makes 15; both must be refused.
    QByteArray line = name + "\t" + salt + "\t" + hash + QByteArray("\t").repeated(11 + extra);
    return line + "\n";
}
const QByteArray kHeader = "trelwyn-testserver accounts 1\n";

// Binary passes its length of 3 because its first byte is zero, which would otherwise end the
// string at once and leave an empty file.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedAccountFile,
    ::testing::Values(DamagedCase{"NoHeader", Line("dora")},
                      DamagedCase{"OtherHeader", "trelwyn-testserver accounts 2\n" + Line("dora")},
                      DamagedCase{"FieldMissing", kHeader + Line("dora", kSalt, kHash, -1)},
                      DamagedCase{"FieldTooMany", kHeader + Line("dora", kSalt, kHash, 1)},
                      DamagedCase{"ShortSalt", kHeader + Line("dora", "abcd")},
                      DamagedCase{"HashNotHex", kHeader + Line("dora", kSalt, QByteArray(64, 'z'))},
                      DamagedCase{"EmptyName", kHeader + Line("")},
                      DamagedCase{"OneGoodOneBad", kHeader + Line("dora") + "cut short\n"},
                      DamagedCase{"Binary", QByteArray("\x00\xFF\x01", 3)}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(AccountFile, AFileAccountNamedLikeABuiltInOneIsLeftOut) {
    // ALICE collides with the built-in alice despite its case, so two lines add only one account.
    // Unlike damage, a collision does not fail the load.
    WriteFile(kHeader + Line("ALICE") + Line("dora"));
    testserver::ServerData data = testserver::ServerData::Seeded();
    EXPECT_TRUE(testserver::LoadAccountFile(data, path));
    EXPECT_EQ(data.Accounts.size(), testserver::ServerData::Seeded().Accounts.size() + 1);
    EXPECT_EQ(data.FindAccount("alice")->Password, "secret1");
    EXPECT_TRUE(data.FindAccount("dora"));
    EXPECT_FALSE(testserver::PasswordMatches(*data.FindAccount("alice"), "anything"));
}

TEST_F(AccountFile, AMissingFileAddsNothing) {
    testserver::ServerData data = testserver::ServerData::Seeded();
    EXPECT_TRUE(testserver::LoadAccountFile(data, path));
    EXPECT_EQ(data.Accounts.size(), testserver::ServerData::Seeded().Accounts.size());
}

} // namespace
