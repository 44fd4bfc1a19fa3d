// The in-memory table: cursor, widths, case-insensitive lookups, change notices.
#include "platform/memdata/MemTable.h"

#include <gtest/gtest.h>

namespace {

// Fills the shared fixture: three rows in order, with names that fit the five-character width
// uncut. The tests read row indices 0 to 2 and mix the case of field names on purpose.
void FillUsers(MemTable &t) {
    t.SetFields({{"Name", FieldKind::Text, 5}, {"ncolor", FieldKind::Integer}});
    t.AppendRecord({QByteArray("Ann"), 1});
    t.AppendRecord({QByteArray("bob"), 2});
    t.AppendRecord({QByteArray("Cy"), 3});
}

} // namespace

TEST(MemTable, CursorWalksRowsInOrder) {
    MemTable t;
    FillUsers(t);
    QList<QByteArray> seen;
    for (t.First(); !t.Eof(); t.Next())
        seen.append(t.AsString("name"));
    EXPECT_EQ(seen, (QList<QByteArray>{"Ann", "bob", "Cy"}));
    // With no rows, First leaves the table at its end at once, the record number is -1 and a text
    // field reads as empty, so callers can read without checking first.
    MemTable empty({{"Name", FieldKind::Text, 5}});
    empty.First();
    EXPECT_TRUE(empty.Eof());
    EXPECT_EQ(empty.RecNo(), -1);
    EXPECT_EQ(empty.AsString("Name"), "");
}

TEST(MemTable, LocateIgnoresCaseAndDeleteKeepsTheCursorInRange) {
    MemTable t;
    FillUsers(t);
    ASSERT_TRUE(t.Locate("NAME", "BOB"));
    EXPECT_EQ(t.RecNo(), 1);
    EXPECT_EQ(t.AsInteger("ncolor"), 2);
    // A lookup compares whole values, so the prefix "bo" does not find "bob". Neither failed
    // lookup moves the cursor: the Delete below still removes row 1.
    EXPECT_FALSE(t.Locate("Name", "bo"));
    EXPECT_FALSE(t.Locate("Nope", "bob"));
    t.Delete();
    EXPECT_EQ(t.RecordCount(), 2);
    EXPECT_EQ(t.AsString("Name"), "Cy");
    // The cursor stands on the last row, so deleting "Cy" has no following row to move to and
    // falls back to "Ann".
    t.Delete();
    EXPECT_EQ(t.AsString("Name"), "Ann");
    t.Delete();
    EXPECT_TRUE(t.IsEmpty());
    t.Delete(); // nothing left: no effect
    EXPECT_EQ(t.RecNo(), -1);
}

TEST(MemTable, TextIsCutToItsWidthAndIntegersConvert) {
    MemTable t;
    FillUsers(t);
    t.First();
    t.SetAsString("Name", "Annabel");
    EXPECT_EQ(t.AsString("Name"), "Annab");
    t.SetAsString("ncolor", "255");
    EXPECT_EQ(t.AsInteger("ncolor"), 255);
    EXPECT_EQ(t.AsString("ncolor"), "255");
    t.SetAsInteger("ncolor", -7);
    EXPECT_EQ(t.AsString("ncolor"), "-7");
}

TEST(MemTable, ChangesAreAnnounced) {
    MemTable t;
    FillUsers(t);
    int notices = 0;
    QObject::connect(&t, &MemTable::DataChanged, [&] { ++notices; });
    // The rows of FillUsers were added before the connection, so only these three calls count, one
    // notice each.
    t.Append();
    t.SetAsString("Name", "Dee");
    t.EmptyTable();
    EXPECT_EQ(notices, 3);
}

TEST(MemTable, ModelShowsRowsAndFollowsChanges) {
    MemTable t;
    FillUsers(t);
    MemTableModel model(&t);
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.data(model.index(1, 0), Qt::DisplayRole).toString(), "bob");
    EXPECT_EQ(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "ncolor");
    t.First();
    t.Delete();
    EXPECT_EQ(model.rowCount(), 2);
}
