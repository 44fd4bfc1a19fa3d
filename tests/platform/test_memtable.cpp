// The in-memory table: cursor, widths, case-insensitive lookups, change notices.
#include "platform/memdata/MemTable.h"

#include "platform/vcl/Codec.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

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

// Locate keeps its rule (same length, equal through the codec without regard to case) for every
// pair of code-page characters, looked up in a fresh table and in one that indexes its rows.
TEST(MemTable, LocateComparesEveryCodePageCharacterAsBefore) {
    for (int a = 0; a < 256; ++a) {
        MemTable t({{"Name", FieldKind::Text, 5}});
        const QByteArray held(1, char(a));
        t.AppendRecord({QByteArray("x") + held});
        t.AppendRecord({held});
        for (int b = 0; b < 256; ++b) {
            const QByteArray wanted(1, char(b));
            const bool same =
                vcl::FromAnsi(held).compare(vcl::FromAnsi(wanted), Qt::CaseInsensitive) == 0;
            ASSERT_EQ(t.Locate("Name", wanted), same) << a << " " << b;
            if (same)
                ASSERT_EQ(t.RecNo(), 1);
        }
    }
}

// The index of looked-up values follows appends, edits and deletes: after every step of a long
// run the row found is the first one that holds the value, as a walk over the rows finds it.
TEST(MemTable, LookupsFollowEveryChangeOfTheRows) {
    const QList<QByteArray> keys = {"", "a", "A", "b", "B", "\xE9", "\xC9", "ab", "AB", "toolong"};
    MemTable t({{"Name", FieldKind::Text, 4}, {"n", FieldKind::Integer}});
    std::mt19937 random(7);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    auto firstRow = [&](const QByteArray &value) {
        const QString wanted = vcl::FromAnsi(value);
        for (int r = 0; r < t.RecordCount(); ++r)
            if (t.Text(r, 0).size() == value.size() &&
                vcl::FromAnsi(t.Text(r, 0)).compare(wanted, Qt::CaseInsensitive) == 0)
                return r;
        return -1;
    };
    for (int step = 0; step < 3000; ++step) {
        const int op = pick(10);
        if (op < 4) {
            t.AppendRecord({keys[pick(int(keys.size()))], step});
        } else if (op < 5) {
            t.Append(); // empty, then named
            if (pick(2))
                t.SetAsString("Name", keys[pick(int(keys.size()))]);
        } else if (op < 7 && !t.IsEmpty()) {
            t.SetText(pick(t.RecordCount()), 0, keys[pick(int(keys.size()))]);
        } else if (op < 8 && !t.IsEmpty()) {
            ASSERT_TRUE(t.MoveTo(pick(t.RecordCount())));
            t.Delete();
        } else if (op < 9 && !t.IsEmpty() && pick(20) == 0) {
            t.EmptyTable();
        }
        for (const QByteArray &key : keys) {
            const QByteArray kept = key.left(4);
            const int want = firstRow(kept);
            ASSERT_EQ(t.Locate("name", kept), want >= 0) << step << " " << key.constData();
            if (want >= 0)
                ASSERT_EQ(t.RecNo(), want) << step << " " << key.constData();
        }
        // The integer column is found by its text.
        if (!t.IsEmpty()) {
            const int r = pick(t.RecordCount());
            ASSERT_TRUE(t.Locate("n", t.Text(r, 1)));
            ASSERT_EQ(t.Text(t.RecNo(), 1), t.Text(r, 1));
        }
    }
}

// Changes made while a deferral is open are announced once per table when the last one ends;
// a table that goes meanwhile is left out; afterwards every change is announced at once again.
TEST(MemTable, DeferredChangesAreAnnouncedOnceAtTheEnd) {
    MemTable first, second;
    FillUsers(first);
    FillUsers(second);
    auto gone = std::make_unique<MemTable>();
    FillUsers(*gone);
    MemTableModel model(&first);
    int firstNotices = 0, secondNotices = 0, resets = 0, rowsAtReset = -1;
    QObject::connect(&first, &MemTable::DataChanged, [&] { ++firstNotices; });
    QObject::connect(&second, &MemTable::DataChanged, [&] { ++secondNotices; });
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] {
        ++resets;
        rowsAtReset = model.rowCount();
    });
    {
        MemTable::TDeferChanges outer;
        first.AppendRecord({QByteArray("Dee"), 4});
        {
            MemTable::TDeferChanges inner;
            first.SetAsString("Name", "Eve");
            second.EmptyTable();
            gone->EmptyTable();
        }
        EXPECT_EQ(firstNotices + secondNotices + resets, 0) << "announced before the last ended";
        first.AppendRecord({QByteArray("Fay"), 5});
        gone.reset();
    }
    EXPECT_EQ(firstNotices, 1);
    EXPECT_EQ(secondNotices, 1);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(rowsAtReset, 5);
    first.Delete();
    EXPECT_EQ(firstNotices, 2);
    EXPECT_EQ(model.rowCount(), 4);
}
