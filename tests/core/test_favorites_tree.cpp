// "Favorites\tree.dat": how lines become folders (depth by tabs and blanks, the three line ends,
// the stop at a line too deep) and the writer's text read back the same.
#include "core/wire/FavoritesTree.h"

#include <gtest/gtest.h>

namespace {

// Reads and writes the folder list as plain bytes, without a file. Each row gives a file text and
// the folders expected from it, and one parameterised test parses the text and compares both
// folders and error marks; the writer is tested on its own and then through the parser. A folder
// is just a depth and a name, so the tree lives in the order of the lines: a folder's parent is
// the nearest earlier one that is a level higher.
struct TreeCase {
    const char *what;
    QByteArray file;
    QList<TFolderLine> folders;
    bool invalid = false;
    int badDepth = 0;
    QByteArray badName;
    // A row that leaves out the last three arguments expects a reading without an error.
    TreeCase(const char *w, QByteArray f, QList<TFolderLine> fs, bool bad = false, int depth = 0,
             QByteArray name = {})
        : what(w), file(std::move(f)), folders(std::move(fs)), invalid(bad), badDepth(depth),
          badName(std::move(name)) {}
};

class FolderTreeRead : public ::testing::TestWithParam<TreeCase> {};

TEST_P(FolderTreeRead, GivesTheFolders) {
    const TreeCase &c = GetParam();
    const TFolderTree tree = ParseFolderTree(c.file);
    EXPECT_EQ(tree.Folders, c.folders) << c.what;
    EXPECT_EQ(tree.Invalid, c.invalid) << c.what;
    // Depth and name of the bad line are compared only when the row expects one.
    if (c.invalid) {
        EXPECT_EQ(tree.BadDepth, c.badDepth) << c.what;
        EXPECT_EQ(tree.BadName, c.badName) << c.what;
    }
}

// Depths count from the first line: when it has two tabs it becomes level 0, a line with three
// becomes 1, and one with a single tab is a top folder too. A line may go at most one level below
// the line before it. "Deep" with three tabs after "Work" with one breaks this, so it is reported
// and "Later" is not read.
INSTANTIATE_TEST_SUITE_P(
    Cases, FolderTreeRead,
    ::testing::Values(
        TreeCase{"empty file", "", {}}, TreeCase{"root alone", "Favorites\r\n", {{0, "Favorites"}}},
        TreeCase{"no line end after the last line", "Favorites", {{0, "Favorites"}}},
        TreeCase{"children, grandchild, back up two levels",
                 "Favorites\r\n\tWork\r\n\t\tMail\r\n\tPlay\r\nOther\r\n",
                 {{0, "Favorites"}, {1, "Work"}, {2, "Mail"}, {1, "Play"}, {0, "Other"}}},
        TreeCase{"LF and lone CR end lines too", "A\n\tB\r\tC\r\n", {{0, "A"}, {1, "B"}, {1, "C"}}},
        TreeCase{"a blank counts as a level: the name is read one deeper without it",
                 "Favorites\r\n\tWork\r\n\t Play\r\n",
                 {{0, "Favorites"}, {1, "Work"}, {2, "Play"}}},
        TreeCase{
            "blanks inside and at the end stay in the name", "My  Links \r\n", {{0, "My  Links "}}},
        TreeCase{"empty names are folders",
                 "Favorites\r\n\t\r\n\r\n",
                 {{0, "Favorites"}, {1, ""}, {0, ""}}},
        TreeCase{"a first line with tabs is a top folder",
                 "\t\tA\r\n\t\t\tB\r\n\tC\r\n",
                 {{0, "A"}, {1, "B"}, {0, "C"}}},
        TreeCase{"two levels deeper stops loading, the folders before it stay",
                 "Favorites\r\n\tWork\r\n\t\t\tDeep\r\n\tLater\r\n",
                 {{0, "Favorites"}, {1, "Work"}},
                 true,
                 3,
                 "Deep"}),
    [](const auto &info) { return "case" + std::to_string(info.index); });

TEST(FolderTreeWrite, TabsNameAndCrLf) {
    // One tab for each level, then the name and CR LF; an empty name leaves a line of tabs only.
    EXPECT_EQ(BuildFolderTree({{0, "Favorites"}, {1, "Work"}, {2, "Mail"}, {1, ""}}),
              QByteArray("Favorites\r\n\tWork\r\n\t\tMail\r\n\t\r\n"));
    EXPECT_EQ(BuildFolderTree({}), QByteArray());
}

TEST(FolderTreeWrite, ReadsBackTheSame) {
    // The round trip holds for lists like this one, which start at 0, go down one level at a time
    // and have no name that starts with a tab or blank. A name " Play" at depth 1 would come back
    // as "Play" at depth 2.
    const QList<TFolderLine> folders = {{0, "Favorites"},      {1, "News"},  {2, "Local"},
                                        {3, "Town \xE9t\xE9"}, {1, "Work"},  {1, ""},
                                        {2, "Tools"},          {0, "Second"}};
    const TFolderTree tree = ParseFolderTree(BuildFolderTree(folders));
    EXPECT_FALSE(tree.Invalid);
    EXPECT_EQ(tree.Folders, folders);
}

} // namespace
