// The user lists' models without any window: the lobby list's and the room list's order rules,
// what a row draws, the buddy and ignore lists, and that a view following only the models'
// signals always shows what the models hold.
#include "core/client/UserModels.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <gtest/gtest.h>

#include <memory>

namespace {

using Names = QList<QByteArray>;

// Qt's own consistency checks of a model on each of its signals, every complaint a failure.
class ModelChecks {
public:
    explicit ModelChecks(QAbstractItemModel *model)
        : FTester(model, QAbstractItemModelTester::FailureReportingMode::Warning) {
        // A message handler is a plain function with no object behind it, so the earlier one is
        // kept in a static field where Report can reach it. Have one ModelChecks alive at a time:
        // a second would save Report itself as the earlier handler, and the next unrelated message
        // would recurse.
        FPrevious = qInstallMessageHandler(&ModelChecks::Report);
    }
    ~ModelChecks() { qInstallMessageHandler(FPrevious); }

private:
    // In Warning mode the tester logs a complaint under the category qt.modeltest and carries on,
    // so here it becomes a failure of the running test. Other messages go on to the earlier
    // handler.
    static void Report(QtMsgType type, const QMessageLogContext &context, const QString &text) {
        if (context.category && QByteArray(context.category) == "qt.modeltest")
            ADD_FAILURE() << text.toStdString();
        else if (FPrevious)
            FPrevious(type, context, text);
    }
    QAbstractItemModelTester FTester;
    static inline QtMessageHandler FPrevious = nullptr;
};

// What a view knows of a list model: its rows' names, kept only from the model's signals.
class FollowingView {
public:
    explicit FollowingView(QAbstractItemModel *model, int column = 0)
        : FModel(model), FColumn(column) {
        // After this first reading the copy changes by the signals alone. A model that changes
        // without announcing it leaves the copy behind, and the comparison with its names fails.
        Reload();
        QObject::connect(model, &QAbstractItemModel::rowsInserted, &FContext,
                         [this](const QModelIndex &, int first, int last) {
                             for (int r = first; r <= last; ++r)
                                 FRows.insert(r, Read(r));
                         });
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, &FContext,
                         [this](const QModelIndex &, int first, int last) {
                             FRows.remove(first, last - first + 1);
                         });
        QObject::connect(
            model, &QAbstractItemModel::rowsMoved, &FContext,
            [this](const QModelIndex &, int first, int last, const QModelIndex &, int to) {
                Names moved = FRows.mid(first, last - first + 1);
                FRows.remove(first, last - first + 1);
                // Qt gives the target as the row the block goes before, counted before the move.
                // Moving down, taking the block out shifts that row up by the block's size: in A,
                // H, B, moving row 0 before row 2 leaves H, B, and 2 - 1 = 1 gives H, A, B. Moving
                // up needs no shift.
                const int at = to > last ? to - int(moved.size()) : to;
                for (int i = 0; i < moved.size(); ++i)
                    FRows.insert(at + i, moved[i]);
            });
        QObject::connect(model, &QAbstractItemModel::modelReset, &FContext, [this] { Reload(); });
        QObject::connect(model, &QAbstractItemModel::dataChanged, &FContext,
                         [this](const QModelIndex &from, const QModelIndex &to) {
                             // Counts signals, not rows; tests compare the number before and after
                             // a change.
                             ++FChanges;
                             for (int r = from.row(); r <= to.row(); ++r)
                                 FRows[r] = Read(r);
                         });
    }
    const Names &Rows() const { return FRows; }
    int Changes() const { return FChanges; }

private:
    // The Name role is preferred because it gives the name's bytes. A model that does not answer
    // it is read by the text shown in the chosen column, turned into Latin-1.
    QByteArray Read(int row) const {
        const QModelIndex i = FModel->index(row, FColumn);
        const QVariant name = i.data(UserRoles::Name);
        return name.isValid() ? name.toByteArray() : i.data().toString().toLatin1();
    }
    void Reload() {
        FRows.clear();
        for (int r = 0; r < FModel->rowCount(); ++r)
            FRows << Read(r);
    }
    QAbstractItemModel *FModel;
    int FColumn;
    // The connections are bound to this object, so they end with the view and no lambda runs on a
    // destroyed one.
    QObject FContext;
    Names FRows;
    int FChanges = 0;
};

// The order of the fields matters: LobbyUsers::AddRow fills a record by position, so a field moved
// here would receive another field's value. The cut-name test relies on Name being 16 wide.
QList<FieldDef> LobbyDesign() {
    return {{"Name", FieldKind::Text, 16},   {"Country", FieldKind::Text, 3},
            {"Status", FieldKind::Text, 10}, {"Sex", FieldKind::Text, 1},
            {"Age", FieldKind::Text, 2},     {"nicon", FieldKind::Text, 30},
            {"ncolor", FieldKind::Integer},  {"Typ", FieldKind::Text, 1},
            {"IP", FieldKind::Text, 20},     {"boxcolor", FieldKind::Integer}};
}

QList<FieldDef> IconsDesign() {
    return {{"iname", FieldKind::Text, 30}, {"bicon", FieldKind::Bytes}};
}

// ---- The room list's order ----

// One step on the room's list: "^A" the owner A arrives (row and first node), "+A" A arrives,
// "*A" a node for A without a row, "hA" A raises the hand, "lA" A lowers it, "tA" A is marked
// the talker, "t" every talking mark cleared, "oA" A becomes the owner, "xA" A loses the mark, "-A"
// A leaves, "rA>B" A is renamed B. (The room window clears the marks before it names a talker.)
void Step(TRoomUsersModel &m, const QByteArray &step) {
    MemTable &rows = *m.UserTable();
    const char op = step[0];
    const QByteArray name = step.mid(1);
    // The hand is written to the row before the node is moved, because the queue is worked out
    // from the rows' marks. The ASSERT leaves this lambda but not Step, so a missing row is
    // reported and the move is still tried.
    auto setHand = [&](const char *mark) {
        const int row = m.UserRow(name);
        ASSERT_GE(row, 0) << step.constData();
        rows.SetText(row, rows.FieldIndex("hand"), mark);
    };
    switch (op) {
    case '^':
        rows.AppendRecord({name, QByteArray("1")});
        m.AddUserFirst(name, "1", "0", "");
        break;
    case '+':
        rows.AppendRecord({name});
        m.AddUser(name, "", "0", "");
        break;
    case '*':
        m.AddUser(name, "", "0", "");
        break;
    case 'h':
        setHand("1");
        m.MoveUserToHandQueue(name);
        break;
    case 'l':
        setHand("");
        m.MoveUserLast(name);
        break;
    case 't':
        // Naming a talker does not clear the old mark first, unlike in the room window, so the
        // cases also show that MarkTalker itself takes the mark from the previous talker.
        if (name.isEmpty())
            m.ClearTalkMarks();
        else
            m.MarkTalker(name);
        break;
    case 'o':
        m.SetOwnerMark(name, "1");
        break;
    case 'x':
        m.SetOwnerMark(name, "");
        break;
    case '-':
        m.RemoveUser(name);
        break;
    case 'r': {
        const QList<QByteArray> names = name.split('>');
        m.RenameUser(names[0], names[1]);
        break;
    }
    default:
        FAIL() << "unknown step " << step.constData();
    }
}

// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores. A case without a talker gets an empty one, which equals no node's name here, so no
// node may be marked.
struct RoomOrderCase {
    const char *name;
    Names steps;
    Names order;
    QByteArray talker; // the one node marked talking, if any
};

class RoomOrder : public ::testing::TestWithParam<RoomOrderCase> {};

TEST_P(RoomOrder, FollowsOwnerHandsAndTalker) {
    const RoomOrderCase &c = GetParam();
    TRoomUsersModel model(nullptr);
    ModelChecks checks(&model);
    FollowingView view(&model);
    for (const QByteArray &step : c.steps) {
        Step(model, step);
        // Compared after each step, since a wrongly announced move could be hidden by a later one.
        // The ASSERT stops at the first step where the copy and the model part.
        ASSERT_EQ(view.Rows(), model.Names()) << "after " << step.constData();
    }
    EXPECT_EQ(model.Names(), c.order);
    for (int r = 0; r < model.rowCount(); ++r)
        EXPECT_EQ(model.index(r).data(UserRoles::Talking).toBool(), model.Names()[r] == c.talker)
            << model.Names()[r].constData();
}

// A raised hand goes before the first node whose row has neither an owner mark nor a hand. With A
// the owner above B, C and D, hC finds B and gives A, C, B, D; hD then passes A and C and gives A,
// C, D, B. With no such node left, nothing moves. In TheMarkedTalkerStaysWhereItIs, tC gives C, A,
// B, hB puts B before the handless C, and the second tC moves nothing. In NamesAreExact, hb still
// finds B's row, but no node is named b.
INSTANTIATE_TEST_SUITE_P(
    Cases, RoomOrder,
    ::testing::Values(
        RoomOrderCase{"ArrivalOwnerFirst", {"+B", "+C", "^A", "+D"}, {"A", "B", "C", "D"}},
        RoomOrderCase{"HandsQueueBelowTheOwnerInTheOrderRaised",
                      {"^A", "+B", "+C", "+D", "hC", "hD"},
                      {"A", "C", "D", "B"}},
        RoomOrderCase{"LoweredHandGoesLast",
                      {"^A", "+B", "+C", "+D", "hC", "hD", "lC"},
                      {"A", "D", "B", "C"}},
        RoomOrderCase{"LastNodeLoweringStays", {"+A", "+B", "lB"}, {"A", "B"}},
        RoomOrderCase{
            "NodesWithoutRowsArePassedOver", {"^A", "*X", "+B", "+C", "hC"}, {"A", "X", "C", "B"}},
        RoomOrderCase{"NoQueueEndNothingMoves", {"^A", "+B", "+C", "hB", "hC"}, {"A", "B", "C"}},
        RoomOrderCase{"AnOwnerMarkIsNoQueueEnd", {"+A", "+B", "+C", "oA", "hC"}, {"A", "C", "B"}},
        RoomOrderCase{
            "HandFromAboveTheQueueEnd", {"+B", "+C", "+D", "^A", "lA", "hA"}, {"A", "B", "C", "D"}},
        RoomOrderCase{
            "TalkerAboveTheOwner", {"^A", "+B", "+C", "+D", "tD"}, {"D", "A", "B", "C"}, "D"},
        RoomOrderCase{
            "NobodyTalksTheOrderStays", {"^A", "+B", "+C", "+D", "tD", "t"}, {"D", "A", "B", "C"}},
        RoomOrderCase{"TheMarkedTalkerStaysWhereItIs",
                      {"^A", "+B", "+C", "tC", "hB", "tC"},
                      {"B", "C", "A"},
                      "C"},
        RoomOrderCase{
            "ANewTalkerTakesTheMark", {"^A", "+B", "+C", "tC", "tB"}, {"B", "C", "A"}, "B"},
        RoomOrderCase{
            "HandFromAboveTheQueueEndMovesDown", {"+A", "+H", "+B", "oH", "hA"}, {"H", "A", "B"}},
        RoomOrderCase{"NamesAreExact", {"+A", "+B", "-a", "rb>X", "hb"}, {"A", "B"}},
        RoomOrderCase{"RenameThenRemove", {"^A", "+B", "+C", "rB>E", "-A"}, {"E", "C"}},
        RoomOrderCase{"RemoveTheFirstOfTwoNodes", {"+A", "*A", "+B", "-A"}, {"A", "B"}}),
    [](const auto &info) { return std::string(info.param.name); });

// The queue end is looked up by the node's name exactly: a node whose row differs in case is
// passed over like one without a row.
TEST(RoomUsers, QueueEndLooksRowsUpWithCase) {
    TRoomUsersModel model(nullptr);
    MemTable &rows = *model.UserTable();
    rows.AppendRecord({QByteArray("A"), QByteArray("1")});
    model.AddUserFirst("A", "1", "0", "");
    rows.AppendRecord({QByteArray("bob")});
    model.AddUser("Bob", "", "0", "");
    rows.AppendRecord({QByteArray("C"), {}, {}, {}, {}, {}, {}, {}, QByteArray("1")});
    model.AddUser("C", "", "0", "");
    // C's hand is already up, as the ninth value of its row. A is passed over as the owner, Bob
    // because its row is spelled bob, and C for its own hand, so there is no queue end and nothing
    // moves. A lookup without case would stop at Bob and give A, C, Bob. Drawing does ignore case,
    // so Bob still has a row.
    model.MoveUserToHandQueue("C");
    EXPECT_EQ(model.Names(), (Names{"A", "Bob", "C"}));
    EXPECT_TRUE(model.index(1).data(UserRoles::HasRow).toBool()) << "drawn from its row";
}

TEST(RoomUsers, ClearingEmptiesNodesAndRows) {
    TRoomUsersModel model(nullptr);
    FollowingView view(&model);
    model.UserTable()->AppendRecord({QByteArray("A")});
    model.AddUser("A", "", "0", "");
    model.Clear();
    EXPECT_TRUE(model.UserTable()->IsEmpty());
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(view.Rows().isEmpty());
}

// ---- What a row draws ----

struct RoomRowCase {
    const char *name;
    // The values go in by position and may stop early. An empty list means that no record is added
    // at all, which differs from a row with empty fields.
    QList<QVariant> row; // Name, Owner, VCap, SCap, NColor, nicon, boxcolor, status, hand
    QByteArray rank;
    bool talking;
    bool away, hand, camera, sound, drawsName;
    TColor colour;
};

class RoomRows : public ::testing::TestWithParam<RoomRowCase> {};

TEST_P(RoomRows, DrawTheirMarksAndColours) {
    const RoomRowCase &c = GetParam();
    TRoomUsersModel model(nullptr);
    if (!c.row.isEmpty())
        model.UserTable()->AppendRecord(c.row);
    model.AddUser("bob", "", c.rank, "");
    if (c.talking)
        model.MarkTalker("bob");
    const QModelIndex i = model.index(0);
    EXPECT_EQ(i.data(UserRoles::HasRow).toBool(), !c.row.isEmpty());
    EXPECT_EQ(i.data(UserRoles::Away).toBool(), c.away);
    EXPECT_EQ(i.data(UserRoles::Hand).toBool(), c.hand);
    EXPECT_EQ(i.data(UserRoles::Camera).toBool(), c.camera);
    EXPECT_EQ(i.data(UserRoles::Sound).toBool(), c.sound);
    EXPECT_EQ(i.data(UserRoles::DrawsName).toBool(), c.drawsName);
    EXPECT_EQ(TColor(i.data(UserRoles::NameColour).toUInt()), c.colour);
}

const QByteArray kBob = "BOB"; // the row's name in another case than the node's

// The flags are talking, which is set up, then away, hand, camera, sound and drawsName, which are
// expected. A TColor keeps red in its lowest byte, so the own colour 255 is pure red and wins over
// the rank's colour. An own colour of 0 counts as none: AwayWithRaisedHand expects green, not
// black. With camera and sound both present the model reports both. A talker has the sound mark
// even without SCap, and rank 7 still gives a colour though no name is drawn.
INSTANTIATE_TEST_SUITE_P(Cases, RoomRows,
                         ::testing::Values(RoomRowCase{"RankColourWithoutRow",
                                                       {},
                                                       "2",
                                                       false,
                                                       false,
                                                       false,
                                                       false,
                                                       false,
                                                       true,
                                                       RGBColor(0, 255, 255)},
                                           RoomRowCase{"OwnColourWinsOverRank",
                                                       {kBob, "", "", "", 255},
                                                       "2",
                                                       false,
                                                       false,
                                                       false,
                                                       false,
                                                       false,
                                                       true,
                                                       RGBColor(255, 0, 0)},
                                           RoomRowCase{"AwayWithRaisedHand",
                                                       {kBob, "", "", "", 0, "", 0, "1", "1"},
                                                       "0",
                                                       false,
                                                       true,
                                                       true,
                                                       false,
                                                       false,
                                                       true,
                                                       RGBColor(0, 255, 0)},
                                           RoomRowCase{"CameraOverSound",
                                                       {kBob, "", "1", "1"},
                                                       "1",
                                                       false,
                                                       false,
                                                       false,
                                                       true,
                                                       true,
                                                       true,
                                                       RGBColor(252, 241, 5)},
                                           RoomRowCase{"TalkerHasTheSoundMark",
                                                       {kBob},
                                                       "3",
                                                       true,
                                                       false,
                                                       false,
                                                       false,
                                                       true,
                                                       true,
                                                       RGBColor(255, 0, 0)},
                                           RoomRowCase{"UnknownRankDrawsNoName",
                                                       {kBob},
                                                       "7",
                                                       false,
                                                       false,
                                                       false,
                                                       false,
                                                       false,
                                                       false,
                                                       RGBColor(0, 255, 0)}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- The lobby list ----

class LobbyUsers : public ::testing::Test {
protected:
    // Fills the fields in LobbyDesign's order. The box goes into the row alone; a node's place in
    // the list follows from what the test passes to AddUser.
    void AddRow(const QByteArray &name, const QByteArray &type, int box = 0,
                const QByteArray &status = "online") {
        users.AppendRecord({name, {}, status, {}, {}, {}, 0, type, {}, box});
    }
    // The order of these members matters: the model points to both tables, and the checks and the
    // view point to the model, so each is built after and destroyed before what it uses.
    MemTable users{LobbyDesign()};
    MemTable icons{IconsDesign()};
    TLobbyUsersModel model{&users, &icons};
    ModelChecks checks{&model};
    FollowingView view{&model};
};

// Staff and framed names on top, the most recent first; everybody else in arrival order.
TEST_F(LobbyUsers, StaffAndFramedNamesFirst) {
    // Types 2 and 3 go on top; R, of type 1, gets there by its box of 255. After Q and R the list
    // is R, Q, P; S of type 4 goes last and T first, giving T, R, Q, P, S. A box of 0, or one that
    // is no number such as 12x, frames nothing, so U and V follow at the end. P's second arrival,
    // now as type 2, neither moves nor doubles it, and nobody, who has no row, gets no node.
    const struct {
        const char *name, *type, *box;
    } arrivals[] = {{"P", "0", ""},    {"Q", "2", ""}, {"R", "1", "255"},
                    {"S", "4", ""},    {"T", "3", ""}, {"U", "0", "0"},
                    {"V", "0", "12x"}, {"P", "2", ""}, {"nobody", "2", ""}};
    for (const auto &a : arrivals) {
        if (QByteArray(a.name) != "nobody" && users.Locate("Name", a.name) == false)
            AddRow(a.name, a.type);
        model.AddUser(a.name, a.type, a.box);
    }
    EXPECT_EQ(model.Names(), (Names{"T", "R", "Q", "P", "S", "U", "V"}));
    EXPECT_EQ(view.Rows(), model.Names());
    // A rename keeps the node and its place, even though no row has the new name.
    model.RenameUser("Q", "Quinn");
    model.RemoveUser("p"); // names are exact
    model.RemoveUser("S");
    EXPECT_EQ(model.Names(), (Names{"T", "R", "Quinn", "P", "U", "V"}));
    EXPECT_EQ(view.Rows(), model.Names());
    model.ClearUsers();
    EXPECT_TRUE(view.Rows().isEmpty());
}

// The row is found without regard to case, and as the table keeps a long name.
TEST_F(LobbyUsers, RowsAreFoundWithoutCaseAndCut) {
    AddRow("bob", "0", 0, "AFK");
    AddRow("averyveryverylon", "0"); // a 21-character name as the 16-wide field keeps it
    model.AddUser("BOB", "0", "");
    // The node keeps all 21 characters while the row holds 16, so the lookup has to cut the name
    // as the field does; comparing the full name would find no row.
    model.AddUser("averyveryverylongname", "1", "");
    ASSERT_EQ(model.Names(), (Names{"BOB", "averyveryverylongname"}));
    EXPECT_TRUE(model.index(0).data(UserRoles::HasRow).toBool());
    EXPECT_TRUE(model.index(0).data(UserRoles::Away).toBool());
    EXPECT_TRUE(model.index(1).data(UserRoles::HasRow).toBool());
    EXPECT_FALSE(model.index(1).data(UserRoles::Away).toBool());
}

TEST_F(LobbyUsers, AwayOnlyForTheAwayStatus) {
    for (const char *status : {"AFK", "afk", "ONLINE", "online"}) {
        // Rows and nodes both go before each round; otherwise index 0 would still be the first
        // round's user.
        users.EmptyTable();
        model.ClearUsers();
        AddRow("bob", "0", 0, status);
        model.AddUser("bob", "0", "");
        EXPECT_EQ(model.index(0).data(UserRoles::Away).toBool(),
                  QByteArray(status).toLower() == "afk")
            << status;
    }
}

// A change of a user's row or of the icons reaches the view as changed rows.
TEST_F(LobbyUsers, RowAndIconChangesRedrawTheNodes) {
    AddRow("bob", "0");
    model.AddUser("bob", "0", "");
    // The checks ask for more signals than before, not for an exact number, so the model may
    // announce one change in several parts.
    const int before = view.Changes();
    users.SetText(0, users.FieldIndex("ncolor"), "255");
    EXPECT_GT(view.Changes(), before);
    EXPECT_EQ(TColor(model.index(0).data(UserRoles::NameColour).toUInt()), RGBColor(255, 0, 0));
    const int afterRow = view.Changes();
    // The row of bob names no icon, yet a change is still expected: the model announces rows when
    // the icon table changes, whoever uses the icon.
    icons.AppendRecord({QByteArray("bob.bmp")});
    EXPECT_GT(view.Changes(), afterRow);
}

// ---- Buddy and ignore lists ----

TEST(NameLists, BuddiesAreAddedByTheExactNameAndFoundWithoutCase) {
    MemTable table({{"Name", FieldKind::Text, 30}, {"Status", FieldKind::Text, 8}});
    TBuddyListModel buddies(&table);
    ModelChecks checks(&buddies);
    FollowingView view(&buddies);
    // The caller chooses how Add compares names, while Contains and SetStatus ignore case. With
    // bob and Bob both listed, SetStatus for BOB reaches the first match alone: row 0 gets the
    // status and row 1 stays empty.
    EXPECT_TRUE(buddies.Add("bob", Qt::CaseSensitive));
    EXPECT_FALSE(buddies.Add("bob", Qt::CaseSensitive));
    EXPECT_TRUE(buddies.Add("Bob", Qt::CaseSensitive)) << "another name, exactly";
    EXPECT_TRUE(buddies.Contains("BOB"));
    EXPECT_EQ(view.Rows(), (Names{"bob", "Bob"}));
    EXPECT_TRUE(buddies.SetStatus("BOB", "Online"));
    EXPECT_FALSE(buddies.SetStatus("carol", "Online"));
    EXPECT_EQ(buddies.Status(0), "Online");
    EXPECT_EQ(buddies.Status(1), "");
    // Both names come back, including Bob, who had no status to clear.
    EXPECT_EQ(buddies.ClearStatuses(), (Names{"bob", "Bob"}));
    EXPECT_EQ(buddies.Status(0), "");
    // Remove compares exactly: Bob goes and bob stays, and BOB removes nothing although Contains
    // would find it.
    EXPECT_TRUE(buddies.Remove("Bob"));
    EXPECT_FALSE(buddies.Remove("BOB"));
    EXPECT_EQ(view.Rows(), Names{"bob"});
    // An edit made on the table itself (a file loaded, a row deleted at the cursor) reaches
    // the view too.
    table.AppendRecord({QByteArray("carol")});
    EXPECT_EQ(view.Rows(), (Names{"bob", "carol"}));
    EXPECT_EQ(buddies.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Status");
}

TEST(NameLists, IgnoringIsWithoutRegardToCase) {
    MemTable table({{"Name", FieldKind::Text, 30}});
    TIgnoreListModel ignore(&table);
    FollowingView view(&ignore);
    EXPECT_TRUE(ignore.Add("bob", Qt::CaseInsensitive));
    EXPECT_FALSE(ignore.Add("BOB", Qt::CaseInsensitive));
    const QByteArray longName(40, 'z'); // kept cut to the 30-wide field
    EXPECT_TRUE(ignore.Add(longName, Qt::CaseInsensitive));
    // The question is asked with all 40 characters while 30 are stored, so Contains must cut the
    // name too, or a long name would not be recognised as ignored.
    EXPECT_TRUE(ignore.Contains(longName));
    EXPECT_EQ(ignore.Names(), (Names{"bob", longName.left(30)}));
    EXPECT_EQ(view.Rows(), ignore.Names());
    EXPECT_EQ(table.RecordCount(), 2);
}

} // namespace
