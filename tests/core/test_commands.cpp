// The sent commands whose shape carries a rule of its own: optional fields, marks, numbers and
// the commands of one empty field. Each is read back through the command parser.
#include "core/wire/Commands.h"
#include "core/wire/pubEnvelope.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks command texts by a round trip: each table row holds the text that one Cmd::Make call
// produced, and the single parameterised test hands it to Read. Read runs the command parser once,
// demands that nothing is left over, and returns the fields with the empty ones at the end cut
// off. The test then compares fields and command word, and the exact bytes where a row gives them.
// Building happens while the table is set up, so the test body itself only reads.
std::vector<QByteArray> Read(QByteArray text, QByteArray &word) {
    TCommandFields fields;
    EXPECT_TRUE(ParseNextCommand(text, word, fields));
    EXPECT_TRUE(text.isEmpty()) << "one command expected";
    std::vector<QByteArray> out;
    for (const QByteArray &f : fields)
        out.push_back(f);
    // The parser's field set has a fixed size and its unused slots are empty, so they must go
    // before a comparison with a short list. An empty field that the command really ends with goes
    // too.
    while (!out.empty() && out.back().isEmpty())
        out.pop_back();
    return out;
}

struct TCase {
    const char *Name;
    QByteArray Text;
    QByteArray Word;
    std::vector<QByteArray> Fields; // trailing empty fields left out
    // The only check that sees empty fields at the end. The lobby entry reads back as {"Games"}
    // however many empty fields follow; its raw bytes show that two do.
    QByteArray Raw;                 // when set: the exact bytes
};

class Builders : public ::testing::TestWithParam<TCase> {};

TEST_P(Builders, FieldsInOrder) {
    const TCase &c = GetParam();
    QByteArray word;
    // Read has to run before the word is compared, because it is what fills it.
    EXPECT_EQ(Read(c.Text, word), c.Fields) << c.Name;
    EXPECT_EQ(word, c.Word) << c.Name;
    if (!c.Raw.isEmpty())
        EXPECT_EQ(c.Text, c.Raw) << c.Name;
}

// 0x9F opens a command, and 0xA6 stands after the word and after each field.
const QByteArray kS = QByteArray(1, char(0x9F));
const QByteArray kF = QByteArray(1, char(0xA6));

// Tests are named by row number, since the row names hold blanks, which test names may not; the
// readable name appears in the failure text. In the marker row the literals are split because a
// hex escape takes in each hex digit that follows: "\xA6b" would be one escape, not a marker and a
// letter.
INSTANTIATE_TEST_SUITE_P(
    Cases, Builders,
    ::testing::Values(
        TCase{"join without password",
              Cmd::MakeJoinRoom("ann", "General Chat", "Den"),
              "JoinRoom",
              {"ann", "General Chat", "Den"},
              kS + "JoinRoom" + kF + "ann" + kF + "General Chat" + kF + "Den" + kF},
        TCase{"join with password",
              Cmd::MakeJoinRoom("ann", "G", "Den", "pw"),
              "JoinRoom",
              {"ann", "G", "Den", "pw"},
              {}},
        TCase{"one empty field", Cmd::MakeGetIList(), "GetIList", {}, kS + "GetIList" + kF + kF},
        TCase{"lobby entry keeps its empty third field",
              Cmd::MakeEntLob("Games", ""),
              "EntLob",
              {"Games"},
              kS + "EntLob" + kF + "Games" + kF + kF + kF},
        TCase{"file accepted",
              Cmd::MakeRFileYes("bob", "ann", "10.0.0.2", "10.0.0.3"),
              "RFile",
              {"YES", "bob", "ann", "10.0.0.2", "10.0.0.3"},
              {}},
        TCase{"file refused", Cmd::MakeRFileNo("bob", "ann"), "RFile", {"NO", "bob", "ann"}, {}},
        TCase{"kick out of the system", Cmd::MakeKikUser("eve", true), "KikUser", {"eve", "1"}, {}},
        TCase{"kick out of the room", Cmd::MakeKikUser("eve", false), "KikUser", {"eve", "0"}, {}},
        TCase{"codec number first",
              Cmd::MakeSetCodec(13, "G", "Den"),
              "SetCodec",
              {"13", "G", "Den"},
              {}},
        TCase{
            "camera slot", Cmd::MakeVCapFrom("ann", "bob", 2), "VCapFrom", {"ann", "bob", "2"}, {}},
        TCase{"away word chosen at run time",
              Cmd::MakeOwnStateCommand(Cmd::SAFK, "ann"),
              "SAFK",
              {"ann"},
              kS + "SAFK" + kF + "ann" + kF},
        TCase{"client version", Cmd::MakeGetLob(), "GetLob", {"8.55"}, {}},
        TCase{"markers taken out of every field",
              Cmd::MakeChatMsg("LOBBY",
                               "ann\x9F"
                               "KikUser",
                               "a\xA6"
                               "b\xA6"),
              "ChatMsg",
              {"LOBBY", "annKikUser", "ab"},
              kS + "ChatMsg" + kF + "LOBBY" + kF + "annKikUser" + kF + "ab" + kF},
        TCase{"logon fields",
              Cmd::MakeLogin("ann", "pw", "G", "ID", ""),
              "Login",
              {"ann", "pw", "G", "ID"},
              {}},
        TCase{"registration fields",
              Cmd::MakeNewUser("ann", "pw", "US", "F", "30", "hi", "a@b.c", "ID"),
              "NewUser",
              {"ann", "pw", "US", "F", "30", "hi", "a@b.c", "ID"},
              {}}),
    [](const ::testing::TestParamInfo<TCase> &info) { return std::to_string(info.index); });

} // namespace
