// The table file, byte for byte, and damaged files.
#include "core/wire/TableFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Lowest byte first, as the row count stands at the head of the file. The cast to unsigned lets a
// negative count go through the same shifts: -5 gives FB FF FF FF.
QByteArray Le32(qint32 v) {
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((quint32(v) >> (8 * i)) & 0xFF);
    return b;
}

// One 10-byte entry of the field table: the width in two bytes, low byte first (30 gives 1E 00),
// then the name. The name is appended as given, so callers must pass exactly 8 bytes, already
// padded with NULs.
QByteArray FieldEntry(int width, const QByteArray &name8) {
    QByteArray b;
    b.append(char(width & 0xFF)).append(char(width >> 8));
    b.append(name8);
    return b;
}

} // namespace

TEST(TableFile, IgnoreTableWithOneRowIsByteExact) {
    MemTable ignore({{"Name", FieldKind::Text, 30}});
    ignore.AppendRecord({QByteArray("bob")});
    QByteArray expected;
    // The lengths are passed explicitly because a QByteArray made from a bare literal ends at its
    // first NUL and would lose the padding.
    expected += QByteArray("\x01\x00\x00\x00", 4);
    expected += '\x01';
    expected += QByteArray("\x1E\x00", 2);
    expected += QByteArray("Name\0\0\0\0", 8);
    expected += QByteArray("bob") + QByteArray(27, '\0');
    const QByteArray built = BuildTableFile(ignore);
    // Row count, field count, one field entry and one row of width 30: 45 bytes.
    EXPECT_EQ(built.size(), 4 + 1 + 10 + 30);
    EXPECT_EQ(built, expected);
}

TEST(TableFile, WidthsAndNamesCutExactly) {
    // A 9-character field name keeps 8; a value as long as its field has no 0x00.
    MemTable t({{"LongName9", FieldKind::Text, 3}, {"B", FieldKind::Text, 2}});
    t.AppendRecord({QByteArray("abc"), QByteArray("x")});
    const QByteArray built = BuildTableFile(t);
    QByteArray expected = Le32(1) + '\x02' + FieldEntry(3, "LongName") +
                          FieldEntry(2, QByteArray("B\0\0\0\0\0\0\0", 8)) + "abc" +
                          QByteArray("x\0", 2);
    EXPECT_EQ(built, expected);

    MemTable back;
    // The ninth character of the name is not in the file, so the field reads back as "LongName";
    // the padding NUL after "x" is not part of the value.
    ParseTableFile(built, back);
    ASSERT_EQ(back.Fields().size(), 2);
    EXPECT_EQ(back.Fields()[0], (FieldDef{"LongName", FieldKind::Text, 3}));
    EXPECT_EQ(back.Text(0, 0), "abc");
    EXPECT_EQ(back.Text(0, 1), "x");
}

TEST(TableFile, LongerValueReadsBackCut) {
    // A value longer than its width in the file itself (written by another program).
    const QByteArray file =
        Le32(1) + '\x01' + FieldEntry(4, QByteArray("N\0\0\0\0\0\0\0", 8)) + "abcd";
    MemTable t;
    ParseTableFile(file, t);
    EXPECT_EQ(t.Text(0, 0), "abcd");
    // No file is involved here: the table itself cuts a value to the field's width when the record
    // is appended.
    MemTable narrow({{"N", FieldKind::Text, 2}});
    narrow.AppendRecord({QByteArray("abcd")});
    EXPECT_EQ(narrow.Text(0, 0), "ab");
}

TEST(TableFile, OnlyAllTextTablesAreWritten) {
    MemTable t({{"iname", FieldKind::Text, 30}, {"bicon", FieldKind::Bytes}});
    t.AppendRecord({QByteArray("x"), QByteArray("\x01\x02")});
    // One Bytes field is enough to refuse the whole table: nothing is built, and saving returns
    // false without creating a file.
    EXPECT_TRUE(BuildTableFile(t).isEmpty());
    QTemporaryDir dir;
    EXPECT_FALSE(SaveTableFile(t, dir.path() + "/icons.dat"));
    EXPECT_FALSE(QFile::exists(dir.path() + "/icons.dat"));
}

TEST(TableFile, SavingAnEmptyTableDeletesTheFile) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/Files.dat";
    MemTable files({{"FromName", FieldKind::Text, 16}, {"FileName", FieldKind::Text, 32}});
    files.AppendRecord({QByteArray("ann"), QByteArray("a.txt")});
    ASSERT_TRUE(SaveTableFile(files, path));
    ASSERT_TRUE(QFile::exists(path));

    MemTable loaded;
    LoadTableFile(loaded, path);
    EXPECT_EQ(loaded.RecordCount(), 1);
    // The field was declared as "FileName", so the lookup by name ignores case.
    EXPECT_EQ(loaded.AsString("filename"), "a.txt");

    files.First();
    files.Delete();
    // Deleting the file counts as a successful save, so the result is still true.
    ASSERT_TRUE(SaveTableFile(files, path));
    EXPECT_FALSE(QFile::exists(path));
    // One field, where the saved table had two, shows whether the load replaced the field list.
    MemTable again({{"FromName", FieldKind::Text, 16}});
    LoadTableFile(again, path); // missing file: the table stays as it was
    EXPECT_EQ(again.Fields().size(), 1);
    EXPECT_TRUE(again.IsEmpty());
}

TEST(TableFile, DamagedFilesNeverReadPastTheEnd) {
    const QByteArray field = FieldEntry(4, QByteArray("N\0\0\0\0\0\0\0", 8));
    // The rows expected are the whole rows that the bytes after the field table can fill, up to
    // the stated count. With width 4, 6 bytes give 1 row and the cut second one is dropped; 8
    // bytes give 2 even when the count claims 0x7FFFFFFF. Rows of width 0 use no data, so the data
    // cannot limit their count, and none are expected.
    struct Case {
        const char *what;
        QByteArray bytes;
        int fields;
        int rows;
    } cases[] = {
        {"empty file", QByteArray(), 0, 0},
        {"header cut in the row count", QByteArray("\x01\x00", 2), 0, 0},
        {"field count 0", Le32(3) + '\x00' + "abcdabcd", 0, 0},
        {"field table cut short", Le32(1) + '\x02' + field, 0, 0},
        {"negative row count", Le32(-5) + '\x01' + field + "abcd", 1, 0},
        {"row count past the data", Le32(3) + '\x01' + field + "abcdef", 1, 1},
        {"huge row count", Le32(0x7FFFFFFF) + '\x01' + field + "abcdabcd", 1, 2},
        {"fields of width 0", Le32(0x7FFFFFFF) + '\x01' + FieldEntry(0, "N0000000"), 1, 0},
        {"whole", Le32(2) + '\x01' + field + "abcdwxyz", 1, 2},
    };
    for (const Case &c : cases) {
        // The table starts with a field and a row of its own, so a parse that gives up early and
        // leaves the old row behind fails the row count.
        MemTable t({{"Old", FieldKind::Text, 9}});
        t.AppendRecord({QByteArray("stale")});
        // A copy of exactly the bytes, so that the sanitizers see any read past them.
        QByteArray exact(c.bytes.constData(), c.bytes.size());
        ParseTableFile(exact, t);
        EXPECT_EQ(t.RecordCount(), c.rows) << c.what;
        // Cases that expect no fields check the row count alone.
        if (c.fields) {
            EXPECT_EQ(t.Fields().size(), c.fields) << c.what;
        }
    }
}

// The value fills all 6 bytes of its field, yet "cd" after the first NUL is not read.
TEST(TableFile, ValuesAreCutAtTheirFirstNul) {
    const QByteArray file =
        Le32(1) + '\x01' + FieldEntry(6, QByteArray("Name\0\0\0\0", 8)) + QByteArray("ab\0cd\0", 6);
    MemTable t;
    ParseTableFile(file, t);
    EXPECT_EQ(t.Text(0, 0), "ab");
}
