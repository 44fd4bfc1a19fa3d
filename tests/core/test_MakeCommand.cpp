// Command texts built from fields that hold the command and field markers: the markers are
// removed, so the receiver parses exactly the fields that were meant.
#include "core/wire/pubEnvelope.h"
#include "platform/vcl/Codec.h"

#include <QList>
#include <gtest/gtest.h>

namespace {

struct FieldCase {
    const char *name;
    QList<QByteArray> fields;
    QList<QByteArray> parsed; // what the receiver's parser gives, field by field
};

QByteArray Build(const QList<QByteArray> &f) {
    switch (f.size()) {
    case 1:
        return MakeCommand("ChatMsg", {f[0]});
    case 2:
        return MakeCommand("ChatMsg", {f[0], f[1]});
    default:
        return MakeCommand("ChatMsg", {f[0], f[1], f[2]});
    }
}

class MakeCommandFields : public ::testing::TestWithParam<FieldCase> {};

TEST_P(MakeCommandFields, ParseBackToTheFieldsWithoutMarkers) {
    const FieldCase &c = GetParam();
    QByteArray buffer = Build(c.fields);
    QByteArray word;
    TCommandFields fields;
    ASSERT_TRUE(ParseNextCommand(buffer, word, fields));
    EXPECT_EQ(word, "ChatMsg");
    EXPECT_TRUE(buffer.isEmpty()) << "one command, not split in two";
    for (int i = 0; i < c.parsed.size(); ++i)
        EXPECT_EQ(fields[i], c.parsed[i]) << "field " << i;
    EXPECT_TRUE(fields[c.parsed.size()].isEmpty()) << "the closing empty field";
    EXPECT_TRUE(fields[c.parsed.size() + 1].isEmpty()) << "no field made by a marker";
}

const QByteArray kCommand(1, char(0x9F));
const QByteArray kField(1, char(0xA6));

INSTANTIATE_TEST_SUITE_P(
    Cases, MakeCommandFields,
    ::testing::Values(
        FieldCase{"plain", {"hello", "bob"}, {"hello", "bob"}},
        FieldCase{"empty", {"", "x"}, {"", "x"}},
        FieldCase{"commandMarkerInside", {"a" + kCommand + "p" + kField + "b"}, {"apb"}},
        FieldCase{"fieldMarkerInside", {"left" + kField + "right", "2"}, {"leftright", "2"}},
        FieldCase{"onlyMarkers", {kCommand + kField + kCommand, "z"}, {"", "z"}},
        FieldCase{"markersAtBothEnds", {kField + "mid" + kCommand}, {"mid"}},
        // What the codec gives for a user's "Ÿ¦" text: exactly the two marker bytes.
        FieldCase{
            "typedCharacters", {vcl::ToAnsi(QStringLiteral("x\u0178y\u00A6z")), "n"}, {"xyz", "n"}},
        // Other bytes of the upper half pass unchanged.
        FieldCase{"otherHighBytes", {"\xA9\xAE\xB1\x9E\xA7"}, {"\xA9\xAE\xB1\x9E\xA7"}},
        FieldCase{"threeFields", {kField, "b" + kField, kCommand + "c"}, {"", "b", "c"}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
