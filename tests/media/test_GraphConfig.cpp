// The camera setting record: its text form read and written, the hex forms, the settings file
// "Data\cam.cfg" (whole or not at all, a damaged one refused) and the capture speed file.
#include "media/GraphConfig.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>

namespace {

// Checks the setting record in two layers. The text tests stay in memory: they build the expected
// record from Empty(), change what a text should set and compare it with what LoadFromText makes.
// The CamFiles tests run the load, save and delete functions on a temporary program folder and
// look at the files directly, so a fault shared by writer and reader still shows. This GUID serves
// the mode and hex tests; its first and third fields are unsymmetrical, which makes a wrong byte
// order visible.
const QUuid kPcm(0x00000001, 0x0000, 0x0010, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71);

// What LoadFromText makes of a text without any item: every flag true, the other defaults.
TGraphConfig Empty() {
    TGraphConfig c;
    // A flag missing from the text reads as true, while a fresh record has flags such as
    // WantCapture false. The two are therefore not interchangeable as an expected value.
    c.WantCapture = c.WantPreview = c.WantBitmaps = c.WantAudio = c.WantDVAudio =
        c.WantAudioPreview = c.DoPreallocFile = c.UseTempFile = true;
    return c;
}

// Starts from a fresh record each time, so no case can be influenced by the one before it.
TGraphConfig Read(const QByteArray &text) {
    TGraphConfig c;
    c.LoadFromText(text);
    return c;
}

// The marker keeps a file that cannot be opened apart from an empty one.
QByteArray ReadFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Does not create folders; the fixture has to make "Data" first.
bool WriteFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

TEST(GraphConfigText, DefaultsWithEveryFlagTrueWriteTheAlwaysWrittenItemsOnly) {
    TGraphConfig c = Empty();
    // A true flag is left out, which works because reading takes a missing flag as true. All other
    // items are written even when empty or zero.
    EXPECT_EQ(c.SaveToText(),
              "PreallocFileSize=0,TempCaptureFileName=captemp.avi,CaptureFileName=capture.avi,"
              "DVResolution=1,PixelFormat=6,VCapSource=,ACapSource=,AComp=,VComp=,"
              "ACapModeMediaSubType=00000000000000000000000000000000,ACapModeSampleRate=0,"
              "ACapModeAvgSampleRate=0,ACapModeSampleSize=0,ACapModeChannels=0,"
              "VCapModeMediaSubType=00000000000000000000000000000000,VCapModeWidth=0,"
              "VCapModeHeight=0,VCapModeBits=0,VCompState=");
    // The reset's record: the false flags lead, in their order.
    EXPECT_TRUE(TGraphConfig().SaveToText().startsWith(
        "WantBitmaps=0,WantCapture=0,WantPreview=0,WantDVAudio=0,WantAudio=0,DoPreallocFile=0,"
        "UseTempFile=0,PreallocFileSize=0,"));
}

TEST(GraphConfigText, ReadingTakesEachItemOrItsDefault) {
    struct Case {
        const char *text;
        std::function<void(TGraphConfig &)> change; // what the text changes from Empty()
    };
    // A number that cannot be read or is out of range falls back to the default. DVResolution is
    // cut to 8 bits before its range check: 260 becomes 4 and is taken, -1 becomes 255 and is
    // refused. An unquoted blank ends an item, so "USB Camera" yields "USB" and a leftover item
    // without "=". Of two equal keys the first counts, in any letter case.
    const Case cases[] = {
        {"", [](TGraphConfig &) {}},
        {"WantAudio=0", [](TGraphConfig &c) { c.WantAudio = false; }},
        {"WantAudio=yes", [](TGraphConfig &) {}}, // not a number: true
        {"WantAudio=-3", [](TGraphConfig &c) { c.WantAudio = false; }},
        {"wantaudio=0,WANTPREVIEW=0", [](TGraphConfig &c) { c.WantAudio = c.WantPreview = false; }},
        {"WantAudio=0\tWantPreview=0\r\nUseTempFile=0",
         [](TGraphConfig &c) { c.WantAudio = c.WantPreview = c.UseTempFile = false; }},
        {"WantAudio=99999999999999", [](TGraphConfig &) {}}, // no 32-bit number: true
        {"DVResolution=9", [](TGraphConfig &) {}},
        {"DVResolution=3", [](TGraphConfig &c) { c.DVResolution = 3; }},
        {"DVResolution=260", [](TGraphConfig &c) { c.DVResolution = 4; }}, // low 8 bits
        {"DVResolution=-1", [](TGraphConfig &) {}},
        {"PixelFormat=0", [](TGraphConfig &c) { c.PixelFormat = 0; }},
        {"PixelFormat=9", [](TGraphConfig &) {}},
        {"PixelFormat=x", [](TGraphConfig &) {}},
        {"PreallocFileSize=abc", [](TGraphConfig &) {}},
        {"PreallocFileSize=-1", [](TGraphConfig &) {}},
        {"PreallocFileSize=4294967295", [](TGraphConfig &c) { c.PreallocFileSize = 4294967295u; }},
        {"CaptureFileName=,TempCaptureFileName=", [](TGraphConfig &) {}},
        {"CaptureFileName=a.avi", [](TGraphConfig &c) { c.CaptureFileName = "a.avi"; }},
        {"\"VCapSource=USB Camera (2)\"", [](TGraphConfig &c) { c.VCapSource = "USB Camera (2)"; }},
        {"VCapSource=USB Camera", [](TGraphConfig &c) { c.VCapSource = "USB"; }},
        {"\"VCapSource=a\"\"b\"", [](TGraphConfig &c) { c.VCapSource = "a\"b"; }},
        {"\"VCapSource=open", [](TGraphConfig &c) { c.VCapSource = "open"; }},
        {"VCapSource=a=b", [](TGraphConfig &c) { c.VCapSource = "a=b"; }},
        {"VCapSource=first,vcapsource=second", [](TGraphConfig &c) { c.VCapSource = "first"; }},
        {"VCapSource", [](TGraphConfig &) {}}, // an item without "=" has no key
        {"  , ,ACapSource=mic,,", [](TGraphConfig &c) { c.ACapSource = "mic"; }},
        {"VCompState=ABC", [](TGraphConfig &c) { c.VCompState = QByteArray("\x0A\xBC", 2); }},
        {"VCompState=1G23", [](TGraphConfig &c) { c.VCompState = QByteArray(2, '\0'); }},
        {"ACapModeMediaSubType=0100000000001000800000AA00389B71,ACapModeSampleRate=44100,"
         "ACapModeAvgSampleRate=88200,ACapModeSampleSize=16,ACapModeChannels=1",
         [](TGraphConfig &c) {
             // The record's order differs from the text's: sample size and channels come before
             // the average, which is 44100 * 2 bytes * 1 channel = 88200.
             c.ACapMode = {kPcm, 44100, 16, 1, 88200};
         }},
        {"VCapModeWidth=640,VCapModeHeight=480,VCapModeBits=x,VCapModeMediaSubType=01",
         [](TGraphConfig &c) {
             // The unreadable VCapModeBits in this text leaves Bits at its default and does not
             // spoil the items around it.
             c.VCapMode.Width = 640;
             c.VCapMode.Height = 480;
             // The text gives a single byte, 01; the missing fifteen are taken as zero.
             c.VCapMode.SubType = QUuid(1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
         }},
    };
    for (const Case &k : cases) {
        TGraphConfig want = Empty();
        k.change(want);
        // The texts are compared first because they print readably on failure; the record
        // comparison after it also covers what the text leaves out.
        EXPECT_EQ(Read(k.text).SaveToText(), want.SaveToText()) << k.text;
        EXPECT_TRUE(Read(k.text) == want) << k.text;
    }
}

TEST(GraphConfigText, ReadingResetsWhatAnEarlierTextSet) {
    TGraphConfig c;
    // Sets values other than the defaults, so any that lasted through the second read would show:
    // the format must return to its default, the flag to true and the state to empty.
    c.LoadFromText("VCapSource=cam,PixelFormat=2,WantAudio=0,VCompState=FF");
    c.LoadFromText("ACapSource=mic");
    TGraphConfig want = Empty();
    want.ACapSource = "mic";
    EXPECT_TRUE(c == want);
}

TEST(GraphConfigText, EveryRecordSurvivesAWriteAndARead) {
    TGraphConfig c;
    c.VCapSource = "USB 2.0 Camera: \"HD\", front (2)";
    c.ACapSource = QByteArray("Mic\x01\x7F\xE9\0end", 11);
    c.VComp = "a,b";
    c.AComp = "=";
    c.ACapMode = {kPcm, 48000, 24, 2, 288000};
    c.VCapMode.SubType = QUuid::fromString(u"{32595559-0000-0010-8000-00AA00389B71}");
    c.VCapMode.Width = 4294967295u;
    c.VCapMode.Height = 480;
    c.VCapMode.Bits = 16;
    c.VCompState = QByteArray("\0\x01\xFE\xFF", 4);
    c.PixelFormat = 8;
    c.DVResolution = 0;
    c.CaptureFileName = "my capture.avi";
    c.TempCaptureFileName = "tmp\"1\".avi";
    c.PreallocFileSize = 4294967295u;
    for (int flags = 0; flags < 256; ++flags) {
        bool *const fields[] = {&c.WantCapture, &c.WantPreview,   &c.WantBitmaps,
                                &c.WantAudio,   &c.WantDVAudio,   &c.WantAudioPreview,
                                &c.UseTempFile, &c.DoPreallocFile};
        for (int i = 0; i < 8; ++i)
            *fields[i] = flags & (1 << i);
        const QByteArray text = c.SaveToText();
        EXPECT_TRUE(Read(text) == c) << text.constData();
        EXPECT_TRUE(IsCaptureSettingsText(text));
    }
}

TEST(GraphConfigText, ItemsWithBlanksQuotesOrCommasAreQuoted) {
    // Quotes go around the whole item, key included, and a quote inside is doubled. An empty value
    // needs none.
    EXPECT_EQ(CommaText({"a=1", "b=x y", "c=\"q\"", "d=1,2", "e=\t", "f="}),
              "a=1,\"b=x y\",\"c=\"\"q\"\"\",\"d=1,2\",\"e=\t\",f=");
    // A closing quote ends the item even when no comma or blank follows.
    EXPECT_EQ(SplitCommaText("\"x\"y z"), QList<QByteArray>({"x", "y", "z"}));
    // A comma at the end starts one more, empty item.
    EXPECT_EQ(SplitCommaText("a,"), QList<QByteArray>({"a", ""}));
}

TEST(GraphConfigHex, BytesGuidsAndBrokenDigits) {
    struct Case {
        const char *hex;
        QByteArray bytes;
    };
    // An odd number of digits is read as if a zero stood in front: "ABC" is 0A BC. The first bad
    // digit makes its byte zero and all bytes after it, so "1G23" gives 00 00 although 23 is
    // readable. The length still follows the number of digits.
    const Case cases[] = {
        {"", {}},
        {"0", QByteArray(1, '\0')},
        {"ABC", QByteArray("\x0A\xBC", 2)},
        {"abcdef", QByteArray("\xAB\xCD\xEF", 3)},
        {"1G23", QByteArray(2, '\0')},
        {"12G4", QByteArray("\x12\0", 2)},
        {"12 4", QByteArray("\x12\0", 2)},
    };
    for (const Case &k : cases)
        EXPECT_EQ(HexToBytes(k.hex), k.bytes) << k.hex;
    // The length is given because the first byte is zero and would otherwise end the array at
    // once.
    EXPECT_EQ(BytesToHex(QByteArray("\x00\x0F\xA0\xFF", 4)), "000FA0FF");

    // The first three fields are written with their lowest byte first, so 00000001 becomes
    // 01000000 and 0010 becomes 1000; the last eight bytes keep their order.
    EXPECT_EQ(GUIDToHex(kPcm), "0100000000001000800000AA00389B71");
    EXPECT_EQ(HexToGUID("0100000000001000800000AA00389B71"), kPcm);
    const QUuid mjpg = QUuid::fromString(u"{47504A4D-0000-0010-8000-00AA00389B71}");
    EXPECT_EQ(GUIDToHex(mjpg), "4D4A5047000010008000"
                               "00AA00389B71");
    EXPECT_EQ(HexToGUID(GUIDToHex(mjpg) + "FFFF"), mjpg); // bytes past 16 are not read
    // Too few digits fill from the front, so the one byte lands in the lowest place of the first
    // field and the rest is zero.
    EXPECT_EQ(HexToGUID("4D"), QUuid(0x4D, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
}

class CamFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        // The functions under test get the root and add "Data" themselves; Path adds it for the
        // direct look at the files.
        ASSERT_TRUE(QDir(root.path()).mkpath("Data"));
    }
    QString Path(const char *name) const { return root.path() + "/Data/" + name; }
    QTemporaryDir root;
};

TEST_F(CamFiles, CamConfigIsReadBackAndADamagedOneLeavesNoCamera) {
    TGraphConfig config;
    config.VCapSource = "kept";
    EXPECT_EQ(LoadCamConfigFile(root.path(), config), TCamConfigFile::Missing);
    EXPECT_EQ(config.VCapSource, "kept"); // none yet: the record stays as it was

    TGraphConfig saved = Empty();
    saved.VCapSource = "Fake Camera (2)";
    saved.WantAudio = false;
    ASSERT_TRUE(SaveCamConfigFile(root.path(), saved));
    EXPECT_EQ(ReadFile(Path("cam.cfg")), saved.SaveToText()); // no line break after it
    ASSERT_EQ(LoadCamConfigFile(root.path(), config), TCamConfigFile::Read);
    EXPECT_TRUE(config == saved);

    // What is no settings text at all, or too large to be one, leaves no camera.
    const QByteArray whole = saved.SaveToText();
    const QByteArray damaged[] = {QByteArray(), QByteArray(100, '\0'),
                                  "<html><body>VCapSource</body></html>", "Camera=Fake Camera (2)",
                                  whole + QByteArray(kMaxCamConfigBytes, ' ')};
    for (const QByteArray &bytes : damaged) {
        ASSERT_TRUE(WriteFile(Path("cam.cfg"), bytes));
        config.VCapSource = "left over";
        EXPECT_EQ(LoadCamConfigFile(root.path(), config), TCamConfigFile::Damaged)
            << bytes.left(40).constData();
        EXPECT_TRUE(config == TGraphConfig());
    }

    // The name is found without regard to case, as every name under the program folder.
    ASSERT_TRUE(QFile::remove(Path("cam.cfg")));
    ASSERT_TRUE(WriteFile(Path("CAM.CFG"), whole));
    EXPECT_EQ(LoadCamConfigFile(root.path(), config), TCamConfigFile::Read);
    DeleteCamConfigFile(root.path());
    EXPECT_FALSE(QFile::exists(Path("CAM.CFG")));
}

// A setting that lacks some items (cut short, written by hand or by an older program) is read
// with the defaults for what it lacks.
TEST_F(CamFiles, CamConfigMissingItemsTakesTheirDefaults) {
    TGraphConfig saved = Empty();
    saved.VCapSource = "Fake Camera (2)";
    saved.WantAudio = saved.WantDVAudio = false;
    saved.PixelFormat = 2;
    saved.VCompState = "\x01\x02";
    const QByteArray whole = saved.SaveToText();
    struct Case {
        QByteArray bytes;
        std::function<void(TGraphConfig &)> change; // what the file changes from Empty()
    };
    const Case cases[] = {
        {whole.left(whole.indexOf("ACapSource")),
         [](TGraphConfig &c) {
             c.VCapSource = "Fake Camera (2)";
             c.WantAudio = c.WantDVAudio = false;
             c.PixelFormat = 2;
         }},
        {whole.left(whole.indexOf("VCapSource")) + "VCapSource=Fake",
         [](TGraphConfig &c) {
             c.VCapSource = "Fake";
             c.WantAudio = c.WantDVAudio = false;
             c.PixelFormat = 2;
         }},
        {"\"VCapSource=Fake Camera (2)\"",
         [](TGraphConfig &c) { c.VCapSource = "Fake Camera (2)"; }},
        {"wantpreview=0", [](TGraphConfig &c) { c.WantPreview = false; }},
        {"VCompState=0102", [](TGraphConfig &c) { c.VCompState = "\x01\x02"; }},
        {whole, [&saved](TGraphConfig &c) { c = saved; }},
    };
    for (const Case &k : cases) {
        ASSERT_TRUE(WriteFile(Path("cam.cfg"), k.bytes));
        TGraphConfig want = Empty();
        k.change(want);
        TGraphConfig config;
        config.VCapSource = "left over";
        EXPECT_EQ(LoadCamConfigFile(root.path(), config), TCamConfigFile::Read)
            << k.bytes.constData();
        EXPECT_EQ(config.SaveToText(), want.SaveToText()) << k.bytes.constData();
    }
}

// A write that fails part way (here: the file size limit) leaves the stored setting whole.
TEST_F(CamFiles, CamConfigIsWrittenWholeOrNotAtAll) {
    TGraphConfig first = Empty();
    first.VCapSource = "first";
    ASSERT_TRUE(SaveCamConfigFile(root.path(), first));

    TGraphConfig second = Empty();
    // Makes the text longer than the 1000 bytes allowed below, while the first setting fitted
    // easily.
    second.VCapSource = QByteArray(2000, 'x');
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Going over the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets the
    // write fail with an error that the function can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered; an ordinary process could not raise the hard one again.
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = SaveCamConfigFile(root.path(), second);
    // Put back before any check, since the limit holds for the whole process and would also hit a
    // test log written to a file.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(ReadFile(Path("cam.cfg")), first.SaveToText());
}

TEST_F(CamFiles, CaptureSpeedIsHeldToOneToTenSeconds) {
    // The raw reader tells a missing file from a zero, while the timer's reader always needs a
    // usable number and takes 1.
    EXPECT_EQ(ReadVideoSpeedFile(root.path()), std::nullopt);
    EXPECT_EQ(LoadVideoSpeed(root.path()), 1);
    struct Case {
        QByteArray bytes;
        int line;    // what the window's speed box reads
        int seconds; // the frame timer's seconds
    };
    // Only the first line counts. Text that is no number, a negative one or one with too many
    // digits reads as 0, which the timer raises to 1. 999999999 is still read as it stands and
    // then held to 10, as is 11.
    const Case cases[] = {
        {"5\r\n", 5, 5},
        {"10", 10, 10},
        {"0\r\n", 0, 1},
        {"11\r\n", 11, 10},
        {"-3", 0, 1},
        {"abc", 0, 1},
        {"", 0, 1},
        {"7\r\n99\r\n", 7, 7},
        {"999999999", 999999999, 10},
        {"1234567890123", 0, 1},
        {QByteArray(200, '9'), 0, 1},
    };
    for (const Case &k : cases) {
        ASSERT_TRUE(WriteFile(Path("vspeed.dat"), k.bytes));
        EXPECT_EQ(ReadVideoSpeedFile(root.path()), k.line) << k.bytes.constData();
        EXPECT_EQ(LoadVideoSpeed(root.path()), k.seconds) << k.bytes.constData();
    }
    ASSERT_TRUE(SaveVideoSpeed(root.path(), 4));
    EXPECT_EQ(ReadFile(Path("vspeed.dat")), "4\r\n");
    ASSERT_TRUE(SaveVideoSpeed(root.path(), 42));
    // 42 comes back as 10, so a speed outside the range cannot reach the frame timer by way of the
    // file.
    EXPECT_EQ(LoadVideoSpeed(root.path()), 10);
}

} // namespace
