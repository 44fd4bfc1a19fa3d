// The link panel's picture and link in the whole program against the loopback test server: bob's
// program puts both into the composer of its lobby (and of a room) and sends the line; alice, a
// second user on a connection of our own, receives them as a picture element and a link, and
// bob's own view (from the server's echo) shows the picture, fetched from the test server's
// picture port, and the link.
#include "tests/e2e/ProgramRun.h"
#include "tests/support/RawSession.h"

#include "COMPONENTS/SKIN/SKComboBox.h"
#include "COMPONENTS/SKIN/SKMemo.h"
#include "core/client/ChatImages.h"
#include "core/client/Data.h"
#include "core/client/UserModels.h"
#include "core/wire/ChatLine.h"
#include "core/wire/Commands.h"
#include "core/wire/ServerIni.h"
#include "platform/htmlview/HtmlLite.h"
#include "platform/memdata/MemTable.h"
#include "testserver/PictureServer.h"
#include "windows/Chat.h"
#include "windows/ChatLinkPanel.h"
#include "windows/ChatView.h"
#include "windows/Main.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

const QString kPictures = QStringLiteral(TRELWYN_BINARY_DIR "/testserver/pictures");
const QString kPicture = QStringLiteral("http://127.0.0.1/pictures/lake.jpg");
const QString kLink = QStringLiteral("http://127.0.0.1/about.html");

bool Wait(const std::function<bool()> &done) { return QTest::qWaitFor(done, kTimeout); }

QImage Lake() {
    QFile f(kPictures + "/lake.jpg");
    return ChatImages::DecodeChatPicture(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
}

// What a line shows of the panel's two elements: the sources of its pictures, the text of its
// link with the link's address, and its plain text.
struct TShown {
    QStringList Pictures;
    QString LinkText;
    QStringList Links;
    QString Plain;
};

TShown ShownOf(const TChatLine &line) {
    TShown shown;
    for (const TChatPiece &piece : line.Pieces) {
        if (piece.Kind == TChatPiece::TKind::Picture)
            shown.Pictures << piece.Source;
        if (!piece.Look.Href.isEmpty()) {
            shown.LinkText += piece.Text;
            if (!shown.Links.contains(piece.Look.Href))
                shown.Links << piece.Look.Href;
        }
    }
    shown.Plain = line.PlainText();
    return shown;
}

void ExpectWhole(const TShown &shown) {
    EXPECT_EQ(shown.Pictures, QStringList{kPicture});
    EXPECT_EQ(shown.Links, QStringList{kLink});
    EXPECT_EQ(shown.LinkText, kLink);
    EXPECT_TRUE(shown.Plain.endsWith("look " + kLink)) << shown.Plain.toStdString();
    EXPECT_FALSE(shown.Plain.contains("\">")) << shown.Plain.toStdString();
    EXPECT_FALSE(shown.Plain.contains("lake.jpg")) << shown.Plain.toStdString();
}

class LinkPanelE2E : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        web.Folder = kPictures;
        ASSERT_TRUE(web.Listen(0));
        TServerSettings settings;
        settings.HttpPort = web.Port();
        ASSERT_TRUE(ListenForProgram(server, root.path(), settings));
        ASSERT_TRUE(StartProgram({"trelwyn", "--root", root.path()}));
        ASSERT_TRUE(LogOnThroughWindow("General Chat", "bob", "secret2"));
        ASSERT_TRUE(Wait([&] { return Lobby() && Lobby()->isVisible(); }));
        ASSERT_TRUE(alice.LogOn(server.Port(), "alice", "secret1"));
    }

    static TMainForm *Lobby() { return vcl::FindFormAs<TMainForm>(FormNames::MainForm); }
    static TChatForm *Room() {
        return DM->ChatFormTable->IsEmpty() ? nullptr
                                            : vcl::FindFormAs<TChatForm>(QString::fromLatin1(
                                                  DM->ChatFormTable->AsString("FormName")));
    }

    // The panel's picture and link after "look " in the composer, sent; the line alice received
    // for the room (the lobby's is "LOBBY").
    QByteArray SendThroughThePanel(TChatView *chat, const QByteArray &room) {
        chat->SendMemo->setPlainText("look ");
        for (const QString &typed : {QStringLiteral("127.0.0.1/pictures/lake.jpg"),
                                     QStringLiteral("127.0.0.1/about.html")}) {
            chat->LinkPanel->URLButClick();
            chat->LinkPanel->URLEdit->setEditText(typed);
            chat->LinkPanel->OKButClick();
        }
        EXPECT_EQ(chat->SendMemo->toPlainText(), "look <img src=\"" + kPicture + "\"><a href=\"" +
                                                     kLink + "\" target=\"blank\">" + kLink +
                                                     "</a>");
        chat->SendButClick();
        auto line = [&] {
            for (const TRawCommand &c : alice.Got("ChatMsg"))
                if (c.Fields.value(0) == room && c.Fields.value(1) == "bob")
                    return c.Fields.value(2);
            return QByteArray();
        };
        EXPECT_TRUE(Wait([&] { return !line().isEmpty(); }));
        return line();
    }

    // bob's own view shows the echo of the line whole, and the picture once it is fetched.
    static void ExpectTheEchoWhole(ThtmlLite *view) {
        auto echo = [view] {
            for (int i = view->LineCount() - 1; i >= 0; --i)
                if (view->LineText(i).contains("look "))
                    return i;
            return -1;
        };
        ASSERT_TRUE(Wait([&] { return echo() >= 0; }));
        ExpectWhole(ShownOf(view->Line(echo())));
        const QImage lake = Lake();
        ASSERT_FALSE(lake.isNull());
        EXPECT_TRUE(Wait([&] { return view->ShownImages(echo()) == QList<QImage>{lake}; }));
    }

    QTemporaryDir root;
    testserver::PictureServer web;
    testserver::ChatServer server;
    vcl::ScriptedDialogs dialogs;
    TRawSession alice;
    ProgramGuard guard;
};

TEST_F(LinkPanelE2E, ThePanelsPictureAndLinkReachTheOtherUsersLobbyWhole) {
    const QByteArray html = SendThroughThePanel(Lobby()->Chat, "LOBBY");
    ExpectWhole(ShownOf(ReadChatLine(html)));
    ExpectTheEchoWhole(Lobby()->Chat->ChMemo);
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(LinkPanelE2E, ThePanelsPictureAndLinkReachTheOtherUsersRoomWhole) {
    DM->SendCommand(Cmd::MakeJoinRoom("bob", "General Chat", "Lounge"));
    ASSERT_TRUE(Wait([&] { return Room() && Room()->isVisible(); }));
    alice.Send(Cmd::MakeJoinRoom("alice", "General Chat", "Lounge"));
    ASSERT_TRUE(Wait([&] { return DM->RoomUsers->HasUser("alice"); }));
    const QByteArray html = SendThroughThePanel(Room()->Chat, "Lounge");
    ExpectWhole(ShownOf(ReadChatLine(html)));
    ExpectTheEchoWhole(Room()->Chat->ChMemo);
}

} // namespace
