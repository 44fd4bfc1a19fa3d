// Saved passwords: the protected store, and the start-up move of a clear-text user.dat.
#include "core/client/Data.h"
#include "core/wire/TableFile.h"
#include "core/client/pub.h"
#include "platform/dpapi/Dpapi.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Points the data protection at a key file while it lives; the default comes back even when an
// assertion ends the test early.
class KeyFileGuard {
public:
    explicit KeyFileGuard(const QString &path) { dpapi::SetKeyFilePath(path); }
    ~KeyFileGuard() { dpapi::SetKeyFilePath(QString()); }
    KeyFileGuard(const KeyFileGuard &) = delete;
    KeyFileGuard &operator=(const KeyFileGuard &) = delete;
};

// A user.dat as an earlier save wrote it: Pass 16 wide, clear text.
QByteArray ClearUserDat(const QList<QList<QByteArray>> &rows) {
    MemTable old({{"Name", FieldKind::Text, 16},
                  {"Pass", FieldKind::Text, 16},
                  {"Country", FieldKind::Text, 3},
                  {"Sex", FieldKind::Text, 1},
                  {"Age", FieldKind::Text, 2}});
    for (const auto &r : rows)
        old.AppendRecord({r[0], r[1], r[2], r[3], r[4]});
    return BuildTableFile(old);
}

class Accounts : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        SetProgramFolder(root.path());
        QDir(root.path()).mkpath("Data");
    }
    void TearDown() override {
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
    void Start() {
        dm = std::make_unique<TDM>();
        DM = dm.get();
        DM->DataModuleCreate();
    }
    QTemporaryDir root, keys;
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
    EXPECT_EQ(t.Field("Pass")->size, kProtectedPassWidth);
    t.MoveTo(0);
    EXPECT_EQ(t.AsString("Name"), "ann");
    EXPECT_EQ(AccountPassword(t), "s3cretPass");
    EXPECT_EQ(t.AsString("Country"), "49");
    t.MoveTo(1);
    EXPECT_EQ(AccountPassword(t), "hunter2hunter2");
    EXPECT_EQ(t.AsString("Age"), "41");

    const QByteArray file = ReadUserDat();
    EXPECT_FALSE(file.contains("s3cretPass"));
    EXPECT_FALSE(file.contains("hunter2"));
    MemTable reread;
    ParseTableFile(file, reread);
    EXPECT_EQ(reread.Field("Pass")->size, kProtectedPassWidth);
    reread.MoveTo(1);
    EXPECT_EQ(AccountPassword(reread), "hunter2hunter2");
    EXPECT_TRUE(QByteArray::fromHex(reread.AsString("Pass")).toHex().toUpper() ==
                reread.AsString("Pass"));
}

TEST_F(Accounts, FailedProtectionNeverWritesTheClearPassword) {
    WriteUserDat(ClearUserDat({{"ann", "s3cretPass", "49", "f", "30"}}));
    dpapi::SetKeyFilePath("/proc/no-such-folder/user.key"); // no key can be made there
    Start();
    MemTable &t = *DM->AccountTable;
    ASSERT_EQ(t.RecordCount(), 1);
    t.First();
    EXPECT_EQ(t.AsString("Name"), "ann");
    EXPECT_EQ(t.AsString("Pass"), "");
    EXPECT_FALSE(ReadUserDat().contains("s3cretPass"));
}

TEST_F(Accounts, PassSealedUnderAnotherKeyReadsEmpty) {
    MemTable t(AccountTableDesign());
    t.AppendRecord({QByteArray("ann")});
    SetAccountPassword(t, "pw1");
    EXPECT_EQ(AccountPassword(t), "pw1");
    dpapi::SetKeyFilePath(keys.path() + "/other.key");
    EXPECT_EQ(AccountPassword(t), "");
    EXPECT_EQ(t.AsString("Name"), "ann"); // the row stays
}

TEST_F(Accounts, DamagedPassReadsEmpty) {
    MemTable t(AccountTableDesign());
    t.AppendRecord({QByteArray("ann"), QByteArray("ZZ12")});
    EXPECT_EQ(AccountPassword(t), "");
    t.SetAsString("Pass", "");
    EXPECT_EQ(AccountPassword(t), "");
}

TEST(Dpapi, KeyFileIsPrivateAndKept) {
    QTemporaryDir keys;
    const QString path = keys.path() + "/sub/user.key";
    KeyFileGuard keyFile(path);
    const auto blob = dpapi::Protect("secret");
    ASSERT_TRUE(blob.has_value());
    EXPECT_FALSE(blob->contains("secret"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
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
    EXPECT_EQ(dpapi::Unprotect(*blob).value_or("?"), "secret");

    QByteArray tampered = *blob;
    tampered[tampered.size() - 1] = char(tampered[tampered.size() - 1] ^ 1);
    EXPECT_FALSE(dpapi::Unprotect(tampered).has_value());
    EXPECT_FALSE(dpapi::Unprotect(blob->left(10)).has_value());
}
