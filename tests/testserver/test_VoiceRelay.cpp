// The voice relay: hellos, packets passed on to the other members of the same room only,
// links refused for a first message that is no hello, members leaving with their link, and
// lengths above the reader's limit refused; spoken to through media links of our own.
#include "tests/support/Timeout.h"
#include "tests/support/VoiceLinkPeer.h"
#include "testserver/VoiceRelay.h"

#include <QSignalSpy>
#include <QtEndian>
#include <gtest/gtest.h>

using testserver::MakeMediaHello;
using testserver::ParseMediaHello;
using testserver::VoiceRelay;
using voicetest::JoinRoom;
using voicetest::VoiceLinkPeer;

namespace {

// A refused case leaves room and user at their empty defaults, since Parse reads them only when ok
// is true. The name becomes the suffix of the test's name, so it must be unique and made of
// letters, digits and underscores.
struct HelloCase {
    const char *name;
    QByteArray message;
    bool ok;
    QByteArray room = {};
    QByteArray user = {};
};

class MediaHelloCases : public ::testing::TestWithParam<HelloCase> {};

TEST_P(MediaHelloCases, Parse) {
    // Both outputs start with a value that no case expects, so a parser that writes to them before
    // it has accepted the whole message is caught in the else branch.
    QByteArray room = "unset", user = "unset";
    EXPECT_EQ(ParseMediaHello(GetParam().message, room, user), GetParam().ok);
    if (GetParam().ok) {
        EXPECT_EQ(room, GetParam().room);
        EXPECT_EQ(user, GetParam().user);
        // The round trip ties the two functions together: what was parsed must build the same
        // bytes again, so "r" and "n" give 9F 'r' A6 'n' A6.
        EXPECT_EQ(MakeMediaHello(room, user), GetParam().message);
    } else {
        EXPECT_EQ(room, "unset") << "a refused hello leaves the outputs alone";
    }
}

// The literals are split after some markers because a hex escape takes in every hex digit that
// follows it: "\xA6alice" would read the 'a' as part of the number. Letters such as 'M' or 'x' end
// the escape by themselves. The voice packet passes its length, 6, because it holds zero bytes and
// would otherwise end at the first one.
INSTANTIATE_TEST_SUITE_P(
    Hello, MediaHelloCases,
    ::testing::Values(HelloCase{"RoomAndName",
                                "\x9FMusic Lounge\xA6"
                                "alice\xA6",
                                true, "Music Lounge", "alice"},
                      HelloCase{"OneByteEach", "\x9Fr\xA6n\xA6", true, "r", "n"},
                      HelloCase{"NoClosingMarker",
                                "\x9FMusic\xA6"
                                "alice",
                                false},
                      HelloCase{"EmptyRoom",
                                "\x9F\xA6"
                                "alice\xA6",
                                false},
                      HelloCase{"EmptyName", "\x9FMusic\xA6\xA6", false},
                      HelloCase{"BytesAfterTheHello",
                                "\x9FMusic\xA6"
                                "alice\xA6x",
                                false},
                      HelloCase{"ThirdField",
                                "\x9FMusic\xA6"
                                "alice\xA6"
                                "bob\xA6",
                                false},
                      HelloCase{"NoStartMarker",
                                "Music\xA6"
                                "alice\xA6",
                                false},
                      HelloCase{"StartMarkerInside",
                                "\x9FMu\x9Fsic\xA6"
                                "alice\xA6",
                                false},
                      HelloCase{"VoicePacket", QByteArray("\x02\x00\x00\x00\xAB\xCD", 6), false},
                      HelloCase{"Empty", "", false}),
    [](const auto &info) { return std::string(info.param.name); });

class VoiceRelayTest : public ::testing::Test {
protected:
    // Port 0 has the system pick a free port, so runs side by side do not collide; relay.Port()
    // tells which one it was. A failed assertion here keeps the test body from running.
    void SetUp() override { ASSERT_TRUE(relay.Listen(0)); }

    VoiceRelay relay;
};

TEST_F(VoiceRelayTest, PacketReachesTheOtherMembersOfItsRoomOnly) {
    auto alice = JoinRoom(relay, "Lounge", "alice");
    auto bob = JoinRoom(relay, "LOUNGE", "bob"); // rooms are the same in any case
    auto carol = JoinRoom(relay, "Music", "carol");
    auto dave = JoinRoom(relay, "Music", "dave");
    ASSERT_TRUE(alice && bob && carol && dave);
    EXPECT_EQ(relay.Members("lounge"), (QList<QByteArray>{"alice", "bob"}));

    // Large enough to arrive in several reads, and with every byte value.
    QByteArray big(200000, Qt::Uninitialized);
    // 7 shares no factor with 256, so each run of 256 bytes holds each value once; byte 37, for
    // example, is 259 cut to 3. The hello markers 9F and A6 are therefore in the payload too and
    // must pass as plain data.
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char(i * 7);
    // The length is given because the packet holds zero bytes. It ends in the two hello markers,
    // which mean nothing once the link has joined its room.
    const QByteArray small("\x02\x00\x00\x00\x9F\xA6", 6);
    alice->link.SendStream(big);
    alice->link.SendStream(small);
    ASSERT_TRUE(bob->Received(2));
    EXPECT_EQ(bob->got, (QList<QByteArray>{big, small})) << "passed on whole and unchanged";

    // Sentinels: what reaches alice and carol after these came after anything sent to them
    // before.
    bob->link.SendStream("from bob");
    dave->link.SendStream("from dave");
    ASSERT_TRUE(alice->Received(1));
    ASSERT_TRUE(carol->Received(1));
    // An echo of alice's own packets would stand before "from bob" and make the list longer, so
    // comparing the whole list proves that none came, with no need to wait for silence.
    EXPECT_EQ(alice->got, (QList<QByteArray>{"from bob"})) << "the sender does not hear itself";
    EXPECT_EQ(carol->got, (QList<QByteArray>{"from dave"})) << "another room hears nothing";
}

TEST_F(VoiceRelayTest, FirstMessageThatIsNoHelloClosesTheLink) {
    QSignalSpy refused(&relay, &VoiceRelay::LinkRefused);
    auto listener = JoinRoom(relay, "Lounge", "alice");
    ASSERT_TRUE(listener);
    // One message has no start marker at all; the other is a hello that breaks off before the
    // marker closing the name. Both must be refused as a first message.
    const QList<QByteArray> firsts = {QByteArray("\x02\x00\x00\x00\xAB\xCD", 6), "\x9FLounge\xA6"
                                                                                 "mallory"};
    for (const QByteArray &first : firsts) {
        // With an empty QByteArray in place of a hello the peer joins no room, so the first
        // message the relay sees is the one sent below.
        VoiceLinkPeer peer(relay.Port(), QByteArray());
        ASSERT_TRUE(peer.Up());
        // The hello-less link's packets after the first one must not reach the room either.
        peer.link.SendStream(first);
        peer.link.SendStream("after the first");
        ASSERT_TRUE(QTest::qWaitFor([&] { return peer.disconnects == 1; }, kTimeout));
        EXPECT_FALSE(peer.link.Active());
    }
    // One refusal is expected for each peer: the second message, "after the first", must not be
    // counted as another.
    EXPECT_EQ(refused.size(), firsts.size());
    EXPECT_EQ(relay.Members("Lounge"), (QList<QByteArray>{"alice"}));
    // The count is waited for because a peer seeing its disconnect does not show that the relay
    // has already dropped its own end. The one link that remains is the listener's.
    EXPECT_TRUE(QTest::qWaitFor([&] { return relay.Links() == 1; }, kTimeout));
    EXPECT_TRUE(listener->got.isEmpty());
    EXPECT_TRUE(listener->link.Active());
}

TEST_F(VoiceRelayTest, ClosedLinkLeavesItsRoom) {
    QSignalSpy left(&relay, &VoiceRelay::MemberLeft);
    auto alice = JoinRoom(relay, "Lounge", "alice");
    auto bob = JoinRoom(relay, "Lounge", "bob");
    ASSERT_TRUE(alice && bob);
    bob->link.SetActive(false);
    // The relay learns of the closed link through the event loop, so the member list is read only
    // after the signal has come.
    ASSERT_TRUE(QTest::qWaitFor([&] { return left.size() == 1; }, kTimeout));
    // In a signal spy the first index is the emission and the second the argument: here the room,
    // then the user.
    EXPECT_EQ(left.at(0).at(0).toByteArray(), "Lounge");
    EXPECT_EQ(left.at(0).at(1).toByteArray(), "bob");
    EXPECT_EQ(relay.Members("Lounge"), (QList<QByteArray>{"alice"}));
    // A packet now goes to nobody and harms nothing; the next member hears the room again.
    alice->link.SendStream("to nobody");
    auto carol = JoinRoom(relay, "Lounge", "carol");
    ASSERT_TRUE(carol);
    alice->link.SendStream("to carol");
    ASSERT_TRUE(carol->Received(1));
    EXPECT_EQ(carol->got.last(), "to carol");
}

TEST_F(VoiceRelayTest, LengthAboveTheLimitIsRefusedAndTheLinkGoesOn) {
    auto alice = JoinRoom(relay, "Lounge", "alice");
    auto bob = JoinRoom(relay, "Lounge", "bob");
    ASSERT_TRUE(alice && bob);
    // The first length is one above the limit. The second, 0x80000010, is 2147483664 unsigned but
    // negative as a signed 32-bit number, so a signed comparison with the limit would let it
    // through.
    for (quint32 length : {quint32(TMediaLinkReader::kMaxMessage + 1), 0x80000010u}) {
        SCOPED_TRACE(length);
        // The counter runs on over both rounds, so each round measures from its own start; the 4
        // length bytes and 12 bytes of filling must raise it by 16.
        const qint64 before = relay.BytesReceived();
        QByteArray raw(4, Qt::Uninitialized);
        qToLittleEndian(length, raw.data());
        raw += QByteArray(12, 'x');
        // The bytes go to the socket directly, so the false length leaves as it stands instead of
        // being set by SendStream.
        alice->link.Socket()->SendText(raw);
        // Once the relay has read those bytes, the next message comes in a read of its own.
        ASSERT_TRUE(QTest::qWaitFor([&] { return relay.BytesReceived() == before + raw.size(); },
                                    kTimeout));
        alice->link.SendStream("after");
        ASSERT_TRUE(bob->Received(1));
        EXPECT_EQ(bob->got, (QList<QByteArray>{"after"}));
        // Without this the second round would find the first round's "after" still in the list,
        // and the comparison with a single message would fail.
        bob->got.clear();
    }
}

} // namespace
