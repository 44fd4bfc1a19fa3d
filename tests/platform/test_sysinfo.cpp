// The machine identifier's sources: the parsers over the files' texts, the readers over a
// folder laid out like the machine's, and the choice of the adapter whose MAC is sent.
#include "platform/sysinfo/SysInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace sysinfo;

namespace {

// Takes ints because braced values such as 0xAB would be a narrowing error for a signed char; each
// is cut to one byte here.
QByteArray Mac(std::initializer_list<int> bytes) {
    QByteArray b;
    for (int x : bytes)
        b.append(char(x));
    return b;
}

// Creates the missing parent folders first, since QFile does not. It returns void because
// ASSERT_TRUE needs that, and a failed assertion leaves only this helper, not the calling test.
// The file is flushed and closed when f goes out of scope.
void WriteUnder(const QString &root, const QString &name, const QByteArray &bytes) {
    const QString path = root + "/" + name;
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A route table in the layout of /proc/net/route. Addresses are hex with the lowest byte first:
// 010200C0 reads backwards as C0 00 02 01, which is 192.0.2.1. A default route has destination
// 00000000, and flag 0002 marks a gateway, so 0003 counts and 0001 does not. The rows also cover a
// network route, a second default route for eth0, a space before a value and a line cut short.
const QByteArray kRoute =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
    "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
    "eth0\t00000000\t010200C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
    "eth0\t00000000\t020200C0\t0003\t0\t0\t200\t00000000\t0\t0\t0\n"
    "wlan0\t00000000\t0101A8C0\t0001\t0\t0\t0\t00000000\t0\t0\t0\n" // no gateway flag
    "eno1\t00000000\t FE01A8C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
    "broken\t00000000\n";

} // namespace

// An address whose last two bytes are both zero gives the single digit "0", not its twelve digits;
// AB 00 01 at the end is still written out in full. Length is not checked: two bytes give four
// digits, and no bytes give an empty text.
TEST(MacToHex, UpperCaseDigitsOrZeroForAnAddressEndingInZeros) {
    struct Case {
        QByteArray address;
        const char *text;
    } cases[] = {{Mac({0x00, 0x0C, 0x29, 0xAB, 0xCD, 0xEF}), "000C29ABCDEF"},
                 {Mac({0x00, 0x0C, 0x29, 0xAB, 0x00, 0x00}), "0"},
                 {Mac({0x00, 0x0C, 0x29, 0xAB, 0x00, 0x01}), "000C29AB0001"},
                 {Mac({0xDE, 0xAD}), "DEAD"},
                 {QByteArray(), ""}};
    for (const Case &c : cases)
        EXPECT_EQ(MacToHex(c.address), QByteArray(c.text)) << c.text;
}

// An adapter is full when it has an address and a gateway as well as a usable MAC. The last full
// adapter wins wherever it stands; only when there is none does the last adapter with a usable MAC
// count. With noGateway(a), noGateway(b), noGateway(zero) the zero-ended one is passed over and b
// is chosen.
TEST(ChooseMacText, TheAdapterThatIsSent) {
    const QByteArray a = Mac({0x00, 0x0C, 0x29, 0xAB, 0xCD, 0xEF});
    const QByteArray b = Mac({0x00, 0x11, 0x22, 0x33, 0x44, 0x55});
    const QByteArray zero = Mac({0x00, 0x11, 0x22, 0x33, 0x00, 0x00});
    auto full = [](const QByteArray &mac) {
        return TAdapter{"x", mac, "192.168.1.5", "255.255.255.0", "192.168.1.1"};
    };
    auto noGateway = [](const QByteArray &mac) {
        return TAdapter{"x", mac, "192.168.1.5", "255.255.255.0", ""};
    };
    struct Case {
        const char *name;
        QList<TAdapter> list;
        const char *text;
    } cases[] = {
        {"one full adapter", {full(a)}, "000C29ABCDEF"},
        {"the later of two full adapters", {full(a), full(b)}, "001122334455"},
        {"no gateway: the last usable MAC",
         {noGateway(a), noGateway(b), noGateway(zero)},
         "001122334455"},
        {"a MAC ending in zeros is never chosen", {full(zero)}, ""},
        {"full adapter, then a last adapter with no usable MAC: the last usable wins",
         {noGateway(b), full(a), noGateway(zero)},
         "000C29ABCDEF"},
        {"full adapter before a usable last one: the full one",
         {full(a), noGateway(b)},
         "000C29ABCDEF"},
        {"no address: not full", {TAdapter{"x", a, "", "", "192.168.1.1"}}, "000C29ABCDEF"},
        {"no adapters", {}, ""},
    };
    for (const Case &c : cases) {
        // The list comes through a callback so that the test can count how often it is asked for.
        // Each case must be settled in at most two fetches, including those where nothing is
        // found.
        int fetches = 0;
        const QByteArray text = ChooseMacText([&]() -> std::optional<QList<TAdapter>> {
            ++fetches;
            return c.list;
        });
        EXPECT_EQ(text, QByteArray(c.text)) << c.name;
        EXPECT_LE(fetches, 2) << c.name;
    }
}

TEST(ChooseMacText, FailedFetchesEndWithWhatWasChosen) {
    // A first fetch that fails yields an empty text, the same as having no adapters.
    EXPECT_EQ(ChooseMacText([] { return std::optional<QList<TAdapter>>(); }), "");
    int fetches = 0;
    const QByteArray mac = Mac({0x00, 0x0C, 0x29, 0xAB, 0xCD, 0xEF});
    const QByteArray text = ChooseMacText([&]() -> std::optional<QList<TAdapter>> {
        // The first fetch succeeds with an adapter that has a usable MAC but no address or
        // gateway, so nothing is chosen from it. The fallback asks for a fresh list, and when that
        // fails the result stays empty: the MAC seen in the first list is not remembered.
        if (++fetches == 2)
            return std::nullopt;
        return QList<TAdapter>{{"x", mac, "", "", ""}};
    });
    EXPECT_EQ(fetches, 2);
    EXPECT_EQ(text, "");
}

TEST(DefaultGateways, FirstDefaultRouteOfEachInterface) {
    const QHash<QByteArray, QByteArray> gateways = ParseDefaultGateways(kRoute);
    EXPECT_EQ(gateways.value("eth0"), "192.0.2.1");
    EXPECT_FALSE(gateways.contains("wlan0"));
    EXPECT_EQ(gateways.value("eno1"), "192.168.1.254");
    EXPECT_FALSE(gateways.contains("broken"));
    EXPECT_TRUE(ParseDefaultGateways("").isEmpty());
    EXPECT_TRUE(ParseDefaultGateways("eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\n")
                    .isEmpty()); // the first line names the columns
}

TEST(Adapters, LoopbackVirtualAndDevicelessInterfacesAreLeftOut) {
    const QByteArray mac1 = Mac({0x00, 0x0C, 0x29, 0x01, 0x02, 0x03});
    const QByteArray mac2 = Mac({0x00, 0x0C, 0x29, 0x04, 0x05, 0x06});
    QList<TInterfaceEntry> entries;
    // Entries mimic a system listing in which an interface appears once for its hardware address
    // and again for each IPv4 address. BuildAdapters has to join them by name.
    auto link = [&](const char *name, const QByteArray &mac, bool loopback = false) {
        TInterfaceEntry e;
        e.Name = name;
        e.HardwareAddress = mac;
        e.Loopback = loopback;
        entries.append(e);
    };
    auto ipv4 = [&](const char *name, const char *address, const char *mask) {
        TInterfaceEntry e;
        e.Name = name;
        e.IpAddress = address;
        e.IpMask = mask;
        entries.append(e);
    };
    link("lo", Mac({0, 0, 0, 0, 0, 0}), true);
    link("eth0", mac1);
    // These all share a good MAC, so only their names or the device check can exclude them. The
    // predicate given to BuildAdapters answers false for wg0 alone, standing for an interface
    // without a device behind it.
    for (const char *name : {"veth12ab", "docker0", "br-3f2a", "virbr0", "tun0", "tap1", "wg0"})
        link(name, mac2);
    link("eno1", mac2);
    link("weird", mac2, true); // a loopback under another name
    ipv4("eth0", "10.0.0.2", "255.0.0.0");
    ipv4("eth0", "192.0.2.7", "255.255.255.0"); // its last address counts
    ipv4("lo", "127.0.0.1", "255.0.0.0");
    const QList<TAdapter> adapters =
        BuildAdapters(entries, kRoute, [](const QByteArray &name) { return name != "wg0"; });
    // Adapters keep the order of their link entries, which matters because ChooseMacText prefers
    // later ones. The IPv4 entry for lo does not bring it back as an adapter.
    ASSERT_EQ(adapters.size(), 2);
    EXPECT_EQ(adapters[0].Name, "eth0");
    EXPECT_EQ(adapters[0].HardwareAddress, mac1);
    EXPECT_EQ(adapters[0].IpAddress, "192.0.2.7");
    EXPECT_EQ(adapters[0].IpMask, "255.255.255.0");
    EXPECT_EQ(adapters[0].Gateway, "192.0.2.1");
    EXPECT_EQ(adapters[1].Name, "eno1");
    // An interface without an IPv4 entry is still kept, with an empty address, and still gets its
    // gateway from the route table.
    EXPECT_EQ(adapters[1].IpAddress, "");
    EXPECT_EQ(adapters[1].Gateway, "192.168.1.254");
}

// Runs against the real machine, so it assumes no particular names or number of adapters; an empty
// list passes too.
TEST(Adapters, TheMachinesOwnListHasNoLoopback) {
    const std::optional<QList<TAdapter>> adapters = ReadAdapters();
    ASSERT_TRUE(adapters.has_value());
    for (const TAdapter &a : *adapters) {
        EXPECT_FALSE(IsVirtualInterfaceName(a.Name)) << a.Name.constData();
        EXPECT_FALSE(a.HardwareAddress.isEmpty()) << a.Name.constData();
    }
    // Two reads choose the same MAC.
    TSystemInfo info;
    EXPECT_EQ(info.MacText(), info.MacText());
}

TEST(CpuInfo, FirstProcessorsNameAsItStandsAndABoardSerial) {
    const QByteArray x86 = "processor\t: 0\n"
                           "vendor_id\t: GenuineIntel\n"
                           "model name\t: Intel(R) Core(TM) i5-8250U CPU @ 1.60GHz  \n"
                           "\n"
                           "processor\t: 1\n"
                           "model name\t: Other\n";
    TCpuFacts facts = ParseCpuInfo(x86);
    // The two trailing spaces belong to the expected name: the parser does not trim it, and the
    // second processor's name does not overwrite the first.
    EXPECT_EQ(facts.MarketingName, "Intel(R) Core(TM) i5-8250U CPU @ 1.60GHz  ");
    EXPECT_EQ(facts.SerialNumber, "");
    const QByteArray arm = "processor\t: 0\nBogoMIPS\t: 108.00\n\n"
                           "Hardware\t: BCM2835\nSerial\t\t: 10000000abcdef01\n"
                           "Model\t\t: Raspberry Pi 4 Model B Rev 1.4\n";
    // The serial stands in a later block, after a blank line, so parsing must go on past the first
    // processor. The "Model" line is not taken for "model name".
    facts = ParseCpuInfo(arm);
    EXPECT_EQ(facts.MarketingName, "");
    EXPECT_EQ(facts.SerialNumber, "10000000abcdef01");
    EXPECT_EQ(ParseCpuInfo("").MarketingName, "");
    EXPECT_EQ(ParseCpuInfo("model name").MarketingName, ""); // no colon
}

TEST(MachineId, KeyedHashOfTheIdNeverTheIdItself) {
    const QByteArray id = "0123456789abcdef0123456789abcdef";
    // The fixed digest for this id. If it changed, the text built from it would change for the
    // same machine.
    const QByteArray known = "380c0afc48910a5fb5908d7800db19e32074029cf8c308830efd6526d6ded552";
    // Surrounding white space and letter case do not affect the digest. Anything other than
    // exactly 32 hex digits gives an empty text: a word, a "g" in the last place, or 33 digits.
    struct Case {
        QByteArray file;
        QByteArray digest;
    } cases[] = {{id + "\n", known},
                 {"  " + id + "\r\n", known},
                 {id.toUpper() + "\n", known}, // one machine, one text
                 {"", ""},
                 {"uninitialized\n", ""},
                 {id.left(31) + "g\n", ""},
                 {id + "0\n", ""}};
    for (const Case &c : cases) {
        EXPECT_EQ(MachineIdDigest(c.file), c.digest) << c.file.constData();
        EXPECT_FALSE(MachineIdDigest(c.file).contains(id));
    }
}

// Facts are joined without separators, and empty ones add nothing. The processor name keeps its
// inner padding, so "cpu" and " Name  " and the date give "cpu Name  01/02/2020"; its spaces
// vanish only where they end up at the edge of the whole text.
TEST(MachineId, TextJoinsTheFactsInOrderTrimmingAllButTheProcessorName) {
    TMachineFacts f;
    f.SystemUUID = " uuid ";
    f.CpuSerialNumber = " cpu ";
    f.CpuMarketingName = " Name  ";
    f.BiosDate = "01/02/2020\n";
    f.SystemSerial = "";
    f.MainBoardModel = " Board ";
    f.MainBoardSerial = "";
    EXPECT_EQ(MachineIdText(f), "uuidcpu Name  01/02/2020Board");
    TMachineFacts edge;
    edge.CpuMarketingName = "  Name  ";
    EXPECT_EQ(MachineIdText(edge), "Name"); // the whole is trimmed
    EXPECT_EQ(MachineIdText(TMachineFacts()), "");
}

TEST(MachineId, ReadFromTheMachinesFilesAndTheSameOnEveryRead) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    WriteUnder(root.path(), "etc/machine-id", "0123456789abcdef0123456789abcdef\n");
    WriteUnder(root.path(), "proc/cpuinfo", "processor\t: 0\nmodel name\t: Test CPU\n");
    WriteUnder(root.path(), "sys/class/dmi/id/bios_date", "03/04/2021\n");
    WriteUnder(root.path(), "sys/class/dmi/id/board_name", "Board X\n");
    // Readable by the administrator only on a real machine: never read, whoever runs us.
    WriteUnder(root.path(), "sys/class/dmi/id/product_serial", "SERIAL\n");
    WriteUnder(root.path(), "sys/class/dmi/id/board_serial", "BSERIAL\n");
    WriteUnder(root.path(), "sys/class/dmi/id/product_uuid", "UUID\n");
    // Root has to be set before Refresh, which reads the files below it; Facts then returns what
    // that read found.
    TSystemInfo info;
    info.Root = root.path();
    info.Refresh();
    const QByteArray text = MachineIdText(info.Facts());
    // The text begins with the digest of the machine-id, followed by processor name, BIOS date and
    // board name. None of the three administrator-only values appears, though the files here are
    // readable.
    EXPECT_EQ(text, "380c0afc48910a5fb5908d7800db19e32074029cf8c308830efd6526d6ded552"
                    "Test CPU03/04/2021Board X");
    info.Refresh();
    EXPECT_EQ(MachineIdText(info.Facts()), text);

    QTemporaryDir empty;
    // The same object is reused on purpose: Refresh must drop the facts of the previous folder, or
    // the old text would survive where no file is found.
    info.Root = empty.path();
    info.Refresh();
    EXPECT_EQ(MachineIdText(info.Facts()), "");
}
