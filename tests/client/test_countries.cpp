// The country table the program ships: its rows fit the table's fields and the lookups, and
// start-up writes "Data\country.dat" from it when the file is missing, keeping one that exists.
#include "tests/support/DispatchFakes.h"

#include "core/client/Countries.h"
#include "core/client/pub.h"
#include "core/wire/TableFile.h"

#include <QDir>
#include <QFile>
#include <QSet>

using namespace fakes;

namespace {

TEST(ShippedCountries, FitTheTableAndTheLookups) {
    const QList<TCountry> &countries = DefaultCountries();
    EXPECT_EQ(countries.size(), 249) << "every ISO 3166-1 entry";
    QSet<QByteArray> codes, names;
    for (const TCountry &c : countries) {
        const QByteArray code(c.Code), name(c.Name);
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(code.size() >= 1 && code.size() <= 4) << "the N field is 4 wide";
        EXPECT_LE(code.size(), 3) << "the user tables' Country field is 3 wide";
        EXPECT_GT(SafeStrToInt(code), 0) << "a code that names no country reads as 0";
        EXPECT_FALSE(name.isEmpty());
        EXPECT_LE(name.size(), 24) << "the Name field is 24 wide";
        for (const char ch : name)
            EXPECT_GE(uchar(ch), 0x20) << "plain text";
        EXPECT_FALSE(codes.contains(code)) << "codes are unique";
        EXPECT_FALSE(names.contains(name.toLower())) << "names are unique";
        codes.insert(code);
        names.insert(name.toLower());
    }
    for (const char *known : {"826", "840", "276", "068", "180"})
        EXPECT_TRUE(codes.contains(known)) << known;
}

TEST(ShippedCountries, SurviveTheTableFileAndTheLookups) {
    MemTable table({{"N", FieldKind::Text, 4}, {"Name", FieldKind::Text, 24}});
    FillDefaultCountries(table);
    MemTable read;
    ParseTableFile(BuildTableFile(table), read);
    ASSERT_EQ(read.RecordCount(), DefaultCountries().size());
    for (int r = 0; r < read.RecordCount(); ++r) {
        const TCountry &c = DefaultCountries()[r];
        EXPECT_EQ(CountryNameFromCode(read, c.Code), c.Name);
        EXPECT_EQ(CountryCodeFromName(read, c.Name), c.Code);
    }
    EXPECT_EQ(CountryNameFromCode(read, "826"), "United Kingdom");
    EXPECT_EQ(CountryNameFromCode(read, "068"), "Bolivia");
    EXPECT_EQ(CountryNameFromCode(read, "180"), "Congo, Dem. Rep.");
}

class CountryFileAtStartUp : public DataModuleFixture {};

TEST_F(CountryFileAtStartUp, AMissingFileIsWrittenFromTheShippedTable) {
    QFile file(ProgramPath("Data\\country.dat"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    MemTable onDisk;
    ParseTableFile(file.readAll(), onDisk);
    ASSERT_EQ(onDisk.RecordCount(), DefaultCountries().size());
    ASSERT_EQ(dm->CountryTable->RecordCount(), DefaultCountries().size());
    for (int r = 0; r < onDisk.RecordCount(); ++r) {
        EXPECT_EQ(onDisk.Text(r, 0), DefaultCountries()[r].Code);
        EXPECT_EQ(dm->CountryTable->Text(r, 1), DefaultCountries()[r].Name);
    }
}

class ExistingCountryFile : public DataModuleFixture {
protected:
    void BeforeCreate() override {
        MemTable own({{"N", FieldKind::Text, 4}, {"Name", FieldKind::Text, 24}});
        own.AppendRecord({QByteArray("9001"), QByteArray("Atlantis")});
        QDir(root.path()).mkpath("Data");
        ASSERT_TRUE(SaveTableFile(own, ResolveUnder(root.path(), "Data\\country.dat")));
        QFile file(ResolveUnder(root.path(), "Data\\country.dat"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        before = file.readAll();
    }
    QByteArray before;
};

TEST_F(ExistingCountryFile, IsReadAndKept) {
    ASSERT_EQ(dm->CountryTable->RecordCount(), 1);
    EXPECT_EQ(CountryNameFromCode(*dm->CountryTable, "9001"), "Atlantis");
    QFile file(ProgramPath("Data\\country.dat"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

} // namespace
