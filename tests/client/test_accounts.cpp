// Saved passwords: the protected store, and the start-up move of a clear-text user.dat.
#include "core/client/Data.h"
#include "core/client/pub.h"
#include "core/wire/TableFile.h"
#include "platform/dpapi/Dpapi.h"
#include "tests/support/DispatchFakes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Points the data protection at a key file while it lives; the default comes back even when an
// assertion ends the test early.
class KeyFileGuard {
public:
    explicit KeyFileGuard(const QString &path) { dpapi::SetKeyFilePath(path); }
    // Puts back the default and not the path that stood before, so an inner guard would also end
    // the effect of an outer one.
    ~KeyFileGuard() { dpapi::SetKeyFilePath(QString()); }
    // A copy would reset the path when it dies, while the first guard is still meant to hold it.
    KeyFileGuard(const KeyFileGuard &) = delete;
    KeyFileGuard &operator=(const KeyFileGuard &) = delete;
};

// A user.dat as an earlier save wrote it: Pass 16 wide, clear text.
QByteArray ClearUserDat(const QList<QList<QByteArray>> &rows) {
    // The narrow Pass column is what the start-up move has to widen; each row passed in needs all
    // five values, in this order.
    MemTable old({{"Name", FieldKind::Text, 16},
                  {"Pass", FieldKind::Text, 16},
                  {"Country", FieldKind::Text, 3},
                  {"Sex", FieldKind::Text, 1},
                  {"Age", FieldKind::Text, 2}});
    for (const auto &r : rows)
        old.AppendRecord({r[0], r[1], r[2], r[3], r[4]});
    return BuildTableFile(old);
}

// Each test runs in a program folder and with a key file of its own. The order is fixed: SetUp
// points the program at the folder, the test writes user.dat, and Start then runs the module over
// it.
class Accounts : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        SetProgramFolder(root.path());
        QDir(root.path()).mkpath("Data");
    }
    void TearDown() override {
        // The global pointer is cleared before the module it points to is destroyed.
        DM = nullptr;
        dm.reset();
    }
    void WriteUserDat(const QByteArray &bytes) {
        QFile f(root.path() + "/Data/user.dat");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray ReadUserDat() {
        QFile f(root.path() + "/Data/user.dat");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Kept apart from SetUp so that a test can first lay down user.dat or change the key path,
    // both of which start-up uses.
    void Start() {
        dm = std::make_unique<TDM>();
        DM = dm.get();
        DM->DataModuleCreate();
    }
    QTemporaryDir root, keys;
    // Has to be declared after keys, whose path it uses; members go in reverse order, so the
    // default path is back before the folder is removed.
    KeyFileGuard keyFile{keys.path() + "/user.key"};
    std::unique_ptr<TDM> dm;
};

} // namespace

TEST_F(Accounts, ClearUserDatIsProtectedAtStartUp) {
    WriteUserDat(ClearUserDat(
        {{"ann", "s3cretPass", "49", "f", "30"}, {"bob", "hunter2hunter2", "1", "m", "41"}}));
    Start();
    MemTable &t = *DM->AccountTable;
    ASSERT_EQ(t.RecordCount(), 2);
    // The column was widened from 16, since a sealed password in hex needs far more room than its
    // clear text.
    EXPECT_EQ(t.Field("Pass")->size, kProtectedPassWidth);
    t.MoveTo(0);
    EXPECT_EQ(t.AsString("Name"), "ann");
    // AccountPassword reads the current row, so each check moves to its row first.
    EXPECT_EQ(AccountPassword(t), "s3cretPass");
    EXPECT_EQ(t.AsString("Country"), "49");
    t.MoveTo(1);
    EXPECT_EQ(AccountPassword(t), "hunter2hunter2");
    EXPECT_EQ(t.AsString("Age"), "41");

    // The table in memory is not enough: the file itself must have been written anew during
    // start-up, without any clear text.
    const QByteArray file = ReadUserDat();
    EXPECT_FALSE(file.contains("s3cretPass"));
    EXPECT_FALSE(file.contains("hunter2"));
    // An empty table takes its columns from the file, so the width checked next is the one that
    // was saved.
    MemTable reread;
    ParseTableFile(file, reread);
    EXPECT_EQ(reread.Field("Pass")->size, kProtectedPassWidth);
    reread.MoveTo(1);
    EXPECT_EQ(AccountPassword(reread), "hunter2hunter2");
    // fromHex skips characters that are no hex digits, so the round trip gives the same text only
    // if Pass is made of upper-case digit pairs.
    EXPECT_TRUE(QByteArray::fromHex(reread.AsString("Pass")).toHex().toUpper() ==
                reread.AsString("Pass"));
}

// A password that cannot be protected is not dropped: the old file stays, the logon still fills
// it, and a warning says why the file is still clear text.
TEST_F(Accounts, FailedProtectionKeepsTheOldFileAndSaysSo) {
    const QByteArray old = ClearUserDat(
        {{"ann", "s3cretPass", "49", "f", "30"}, {"bob", "hunter2hunter2", "1", "m", "41"}});
    WriteUserDat(old);
    // Replaces the path the fixture set; the fixture's guard still brings back the default at the
    // end.
    dpapi::SetKeyFilePath("/proc/no-such-folder/user.key"); // no key can be made there
    // Has to exist before Start, because the warning comes during start-up.
    fakes::WarningRecorder warnings;
    Start();
    // Byte for byte the same, so bob's row was not half converted either.
    EXPECT_EQ(ReadUserDat(), old);
    MemTable &t = *DM->AccountTable;
    ASSERT_EQ(t.RecordCount(), 2);
    // The failed attempt leaves the table on its first row, from which the logon is filled.
    EXPECT_EQ(t.RecNo(), 0);
    EXPECT_EQ(t.AsString("Name"), "ann");
    EXPECT_EQ(AccountPassword(t), "s3cretPass");
    t.MoveTo(1);
    EXPECT_EQ(AccountPassword(t), "hunter2hunter2");
    EXPECT_TRUE(warnings.Warnings().contains(
        "data module: Data\\user.dat is kept with its clear-text passwords: a password could not "
        "be protected"))
        << warnings.Warnings().join("\n").toStdString();
}

TEST_F(Accounts, PassSealedUnderAnotherKeyReadsEmpty) {
    MemTable t(AccountTableDesign());
    t.AppendRecord({QByteArray("ann")});
    // Works on the current row, the one just appended.
    SetAccountPassword(t, "pw1");
    EXPECT_EQ(AccountPassword(t), "pw1");
    // With another key the sealed text cannot be opened, and the result is an empty password, not
    // wrong bytes.
    dpapi::SetKeyFilePath(keys.path() + "/other.key");
    EXPECT_EQ(AccountPassword(t), "");
    EXPECT_EQ(t.AsString("Name"), "ann"); // the row stays
}

TEST_F(Accounts, DamagedPassReadsEmpty) {
    MemTable t(AccountTableDesign());
    // The value is not valid hex and far too short for a sealed password; it reads like an empty
    // one.
    t.AppendRecord({QByteArray("ann"), QByteArray("ZZ12")});
    EXPECT_EQ(AccountPassword(t), "");
    t.SetAsString("Pass", "");
    EXPECT_EQ(AccountPassword(t), "");
}

TEST(Dpapi, KeyFileIsPrivateAndKept) {
    QTemporaryDir keys;
    // The folder sub does not exist yet, so Protect has to make it along with the key.
    const QString path = keys.path() + "/sub/user.key";
    KeyFileGuard keyFile(path);
    const auto blob = dpapi::Protect("secret");
    ASSERT_TRUE(blob.has_value());
    EXPECT_FALSE(blob->contains("secret"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // The mask leaves the permission bits alone: reading and writing for the owner, nothing for
    // anyone else.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const QByteArray key = [&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    EXPECT_EQ(key.size(), 32);
    const auto again = dpapi::Protect("other");
    ASSERT_TRUE(again.has_value());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), key); // the key is made once
    // The first blob still opens after a second Protect. The question mark turns a refusal into a
    // plain mismatch.
    EXPECT_EQ(dpapi::Unprotect(*blob).value_or("?"), "secret");

    QByteArray tampered = *blob;
    // Flipping the lowest bit of the last byte must make the whole blob fail, not open as slightly
    // different text.
    tampered[tampered.size() - 1] = char(tampered[tampered.size() - 1] ^ 1);
    EXPECT_FALSE(dpapi::Unprotect(tampered).has_value());
    EXPECT_FALSE(dpapi::Unprotect(blob->left(10)).has_value());
}

namespace {

// One thing that may stand at the key path, and whether both Protect and Unprotect are to accept
// it.
struct KeyFileCase {
    const char *name;
    // Puts something at `path` from the good key file `good`; false when the machine cannot.
    std::function<bool(const QString &good, const QString &path)> make;
    bool usable;
};

bool CopyWithMode(const QString &good, const QString &path, mode_t mode) {
    if (!QFile::copy(good, path))
        return false;
    // The mode is set outright, so neither the source file's mode nor the umask decides it. The
    // copy fails if something already stands at the path.
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

class KeyFileTest : public ::testing::TestWithParam<KeyFileCase> {};

// The key is read only from the user's own regular file of mode 0600, never through a link; what
// is refused is left as it is.
TEST_P(KeyFileTest, OnlyTheUsersOwnPrivateFileIsTheKey) {
    const KeyFileCase &c = GetParam();
    QTemporaryDir keys;
    const QString good = keys.path() + "/good.key";
    const QString path = keys.path() + "/user.key";
    // The blob is sealed under the good key, and the copied cases hold that same key. If one is
    // refused, the reason is the kind, owner or mode of the file and not a wrong key.
    std::optional<QByteArray> blob;
    {
        KeyFileGuard keyFile(good);
        blob = dpapi::Protect("secret");
        ASSERT_TRUE(blob.has_value());
    }
    if (!c.make(good, path))
        GTEST_SKIP() << "this machine cannot make the case";
    struct stat before {};
    // lstat looks at a link itself and not at its target, so the dangling link can be examined too
    // and a replaced link would be noticed.
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &before), 0);
    KeyFileGuard keyFile(path);
    EXPECT_EQ(dpapi::Unprotect(*blob).has_value(), c.usable);
    // Protect makes a key where none stands, so it must be shown that it does not put a new one in
    // place of a refused entry.
    EXPECT_EQ(dpapi::Protect("other").has_value(), c.usable);
    struct stat after {};
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &after), 0);
    // The same inode means the same entry, and the mode holds both its type and its permissions.
    EXPECT_EQ(after.st_ino, before.st_ino) << "never replaced";
    EXPECT_EQ(after.st_mode, before.st_mode);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeyFileTest,
    ::testing::Values(
        KeyFileCase{"Private",
                    [](const QString &g, const QString &p) { return CopyWithMode(g, p, 0600); },
                    true},
        KeyFileCase{"ReadableByOthers",
                    [](const QString &g, const QString &p) { return CopyWithMode(g, p, 0644); },
                    false},
        KeyFileCase{"WritableByTheGroup",
                    [](const QString &g, const QString &p) { return CopyWithMode(g, p, 0620); },
                    false},
        KeyFileCase{"ReadOnly",
                    [](const QString &g, const QString &p) { return CopyWithMode(g, p, 0400); },
                    false},
        KeyFileCase{"LinkToAPrivateKey",
                    [](const QString &g, const QString &p) { return QFile::link(g, p); }, false},
        KeyFileCase{
            "DanglingLink",
            [](const QString &g, const QString &p) { return QFile::link(g + ".missing", p); },
            false},
        KeyFileCase{"AnotherUsersFile",
                    [](const QString &g, const QString &p) {
                        // Giving a file to another user needs privileges an ordinary account
                        // lacks; chown then fails and the case is skipped.
                        return CopyWithMode(g, p, 0600) &&
                               ::chown(QFile::encodeName(p).constData(), ::geteuid() + 1,
                                       ::getegid()) == 0;
                    },
                    false},
        KeyFileCase{"Fifo",
                    [](const QString &, const QString &p) {
                        // A plain open for reading would wait on a fifo until a writer comes, so
                        // this case also shows that the refusal does not hang.
                        return ::mkfifo(QFile::encodeName(p).constData(), 0600) == 0;
                    },
                    false},
        KeyFileCase{"Folder", [](const QString &, const QString &p) { return QDir().mkdir(p); },
                    false}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

// A key made while the umask takes the owner's bits still passes its own check.
TEST(Dpapi, KeyMadeUnderAStrictUmaskIsUsable) {
    QTemporaryDir keys;
    KeyFileGuard keyFile(keys.path() + "/user.key");
    // This mask would cut 0600 down to 0400, the mode refused in the ReadOnly case above. It holds
    // for the whole process, so it is put back before an assertion can end the test.
    const mode_t old = ::umask(0277);
    const auto blob = dpapi::Protect("secret");
    ::umask(old);
    ASSERT_TRUE(blob.has_value());
    EXPECT_EQ(dpapi::Unprotect(*blob).value_or("?"), "secret");
}
