/*
 * Gathers facts that identify the machine and its network adapters from system files and
 * getifaddrs, and joins them into texts. Reading is kept apart from parsing: the Read functions
 * fetch raw bytes below a root folder and hand them to functions that work on their arguments
 * alone. Refresh stores the machine facts until it is called again, while MacText asks for the
 * adapters anew at each call. Facts that cannot be read stay empty rather than stopping the rest.
 */
#include "platform/sysinfo/SysInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace sysinfo {
namespace {

QByteArray ReadWhole(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The leading slash is dropped because filePath returns an absolute path unchanged and would
// ignore the root. Root "/r" and "/proc/cpuinfo" give "/r/proc/cpuinfo".
QString Under(const QString &root, const char *path) {
    return QDir(root).filePath(QString::fromLatin1(path).mid(1));
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

QByteArray FirstLine(const QByteArray &text) {
    const qsizetype end = text.indexOf('\n');
    return end < 0 ? text : text.left(end);
}

// The text of a "key : value" line of /proc/cpuinfo after the first ": ", as it stands.
bool CpuInfoValue(const QByteArray &line, const QByteArray &key, QByteArray &value) {
    // Splits at the first colon, so the value may hold more of them. The key is trimmed because
    // the file pads it with tabs before the colon.
    const qsizetype colon = line.indexOf(':');
    if (colon < 0 || line.left(colon).trimmed() != key)
        return false;
    value = line.mid(colon + 1);
    if (value.startsWith(' '))
        value.remove(0, 1);
    return true;
}

QByteArray DottedFromRouteWord(const QByteArray &hex) {
    bool ok = false;
    const quint32 word = hex.toUInt(&ok, 16);
    if (!ok || hex.size() != 8)
        return {};
    // The kernel prints the address word as it lies in memory, read as a number of this host.
    unsigned char bytes[4];
    // On a little-endian host "0101A8C0" is the number 0x0101A8C0, whose bytes in memory are C0 A8
    // 01 01: 192.168.1.1. Copying the memory instead of shifting keeps this right for either byte
    // order.
    std::memcpy(bytes, &word, 4);
    return QByteArray::number(bytes[0]) + '.' + QByteArray::number(bytes[1]) + '.' +
           QByteArray::number(bytes[2]) + '.' + QByteArray::number(bytes[3]);
}

QByteArray Dotted(const sockaddr *address) {
    if (!address || address->sa_family != AF_INET)
        return {};
    char text[INET_ADDRSTRLEN] = {};
    const auto *in = reinterpret_cast<const sockaddr_in *>(address);
    if (!inet_ntop(AF_INET, &in->sin_addr, text, sizeof text))
        return {};
    return QByteArray(text);
}

} // namespace

QByteArray MachineIdDigest(const QByteArray &machineIdFile) {
    const QByteArray id = machineIdFile.trimmed();
    // Anything but 32 hex digits gives no digest, so a missing or half-written file does not pass
    // for an identity.
    if (id.size() != 32 || !std::all_of(id.begin(), id.end(), IsHexDigit))
        return {};
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // The id is lowered first, so its letter case does not change the digest. The last byte of the
    // key array is left out of the key. The 32-byte result becomes 64 hex characters.
    if (!HMAC(EVP_sha256(), kMachineIdKey, int(sizeof kMachineIdKey - 1),
              reinterpret_cast<const unsigned char *>(id.toLower().constData()), size_t(id.size()),
              digest, &length))
        return {};
    return QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex();
}

TCpuFacts ParseCpuInfo(const QByteArray &cpuinfo) {
    TCpuFacts facts;
    bool haveName = false, haveSerial = false;
    for (const QByteArray &line : cpuinfo.split('\n')) {
        QByteArray value;
        // The first line of each kind wins, as the file repeats the model name for each processor.
        // The flags, not the texts, record a find, so an empty first value also stands.
        if (!haveName && CpuInfoValue(line, "model name", value)) {
            facts.MarketingName = value;
            haveName = true;
        } else if (!haveSerial && CpuInfoValue(line, "Serial", value)) {
            facts.SerialNumber = value;
            haveSerial = true;
        }
    }
    return facts;
}

QByteArray DmiValue(const QByteArray &fileText) { return FirstLine(fileText); }

QByteArray MachineIdText(const TMachineFacts &f) {
    // The order of the parts is part of the result, and an empty part leaves no trace. The
    // marketing name is not trimmed by itself: "CPU X " followed by the board "B1" gives "CPU X
    // B1", with the inner space kept. The final trim touches only the two ends.
    return (f.SystemUUID.trimmed() + f.CpuSerialNumber.trimmed() + f.CpuMarketingName +
            f.BiosDate.trimmed() + f.SystemSerial.trimmed() + f.MainBoardModel.trimmed() +
            f.MainBoardSerial.trimmed())
        .trimmed();
}

TMachineFacts ReadMachineFacts(const QString &root) {
    TMachineFacts facts;
    // The field holds the keyed digest of the machine id, not the id itself. SystemSerial and
    // MainBoardSerial are not filled here.
    facts.SystemUUID = MachineIdDigest(ReadWhole(Under(root, "/etc/machine-id")));
    const TCpuFacts cpu = ParseCpuInfo(ReadWhole(Under(root, "/proc/cpuinfo")));
    facts.CpuSerialNumber = cpu.SerialNumber;
    facts.CpuMarketingName = cpu.MarketingName;
    facts.BiosDate = DmiValue(ReadWhole(Under(root, "/sys/class/dmi/id/bios_date")));
    facts.MainBoardModel = DmiValue(ReadWhole(Under(root, "/sys/class/dmi/id/board_name")));
    return facts;
}

QByteArray MacToHex(const QByteArray &hardwareAddress) {
    const QByteArray hex = hardwareAddress.toHex().toUpper();
    // Tests what follows the first four bytes: 02:11:22:33:00:00 gives "0", while
    // 02:11:22:33:44:55 gives "021122334455". ChooseMacText relies on "0" as the mark of an
    // unusable address; an empty address stays empty.
    return hex.mid(8) == "0000" ? QByteArray("0") : hex;
}

QHash<QByteArray, QByteArray> ParseDefaultGateways(const QByteArray &routeText) {
    constexpr unsigned kRouteUp = 0x1, kRouteGateway = 0x2;
    QHash<QByteArray, QByteArray> gateways;
    const QList<QByteArray> lines = routeText.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) { // the first line names the columns
        const QList<QByteArray> cols = lines[i].simplified().split(' ');
        // Columns used below: 0 interface, 1 destination, 2 gateway, 3 flags, 7 mask. The empty
        // text after the last line break is dropped here too.
        if (cols.size() < 8)
            continue;
        bool ok = false;
        const unsigned flags = cols[3].toUInt(&ok, 16);
        if (!ok || (flags & (kRouteUp | kRouteGateway)) != (kRouteUp | kRouteGateway))
            continue;
        // A default route has both destination and mask zero; the mask tells it from a route to a
        // narrower network that starts at zero.
        if (cols[1] != "00000000" || cols[7] != "00000000" || cols[2] == "00000000")
            continue;
        const QByteArray gateway = DottedFromRouteWord(cols[2]);
        // The first default route listed for an interface wins.
        if (!gateway.isEmpty() && !gateways.contains(cols[0]))
            gateways.insert(cols[0], gateway);
    }
    return gateways;
}

bool IsVirtualInterfaceName(const QByteArray &name) {
    if (name == "lo")
        return true;
    // These are prefixes, so "tun0" matches; the dash in "br-" keeps a bridge named "br0" out of
    // this test.
    for (const char *prefix : {"veth", "docker", "br-", "virbr", "tun", "tap"})
        if (name.startsWith(prefix))
            return true;
    return false;
}

QList<TAdapter> BuildAdapters(const QList<TInterfaceEntry> &entries, const QByteArray &routeText,
                              const std::function<bool(const QByteArray &)> &hasDevice) {
    const QHash<QByteArray, QByteArray> gateways = ParseDefaultGateways(routeText);
    QList<TAdapter> adapters;
    auto find = [&](const QByteArray &name) -> TAdapter * {
        for (TAdapter &a : adapters)
            if (a.Name == name)
                return &a;
        return nullptr;
    };
    auto wanted = [&](const TInterfaceEntry &e) {
        return !e.Loopback && !IsVirtualInterfaceName(e.Name) && (!hasDevice || hasDevice(e.Name));
    };
    // Hardware and IP addresses arrive as separate entries of one name, in no order relied on
    // here. This pass creates the adapters, one per name from its first usable hardware entry; the
    // next adds addresses to those only. An empty hasDevice accepts all names, and it is asked
    // last, after the cheaper tests.
    for (const TInterfaceEntry &e : entries)
        if (!e.HardwareAddress.isEmpty() && !find(e.Name) && wanted(e))
            adapters.append({e.Name, e.HardwareAddress, {}, {}, gateways.value(e.Name)});
    for (const TInterfaceEntry &e : entries) {
        if (e.IpAddress.isEmpty())
            continue;
        if (TAdapter *a = find(e.Name)) {
            // A later entry overwrites an earlier one, so an interface with several IPv4 addresses
            // keeps the last, together with its own mask.
            a->IpAddress = e.IpAddress;
            a->IpMask = e.IpMask;
        }
    }
    return adapters;
}

std::optional<QList<TAdapter>> ReadAdapters(const QString &root) {
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0)
        return std::nullopt;
    // Frees the list on every way out; the entries hold copies, so none of them points into it.
    const std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> owner(list, &freeifaddrs);
    QList<TInterfaceEntry> entries;
    for (const ifaddrs *a = list; a; a = a->ifa_next) {
        // getifaddrs may list an interface without an address.
        if (!a->ifa_name || !a->ifa_addr)
            continue;
        TInterfaceEntry e;
        e.Name = a->ifa_name;
        e.Loopback = (a->ifa_flags & IFF_LOOPBACK) != 0;
        if (a->ifa_addr->sa_family == AF_PACKET) {
            const auto *link = reinterpret_cast<const sockaddr_ll *>(a->ifa_addr);
            // The stated length may exceed the array, as some links have longer addresses; only
            // the bytes that fit are read.
            const int length = std::min<int>(link->sll_halen, int(sizeof link->sll_addr));
            e.HardwareAddress = QByteArray(reinterpret_cast<const char *>(link->sll_addr), length);
            if (e.HardwareAddress.isEmpty())
                continue;
        } else if (a->ifa_addr->sa_family == AF_INET) {
            e.IpAddress = Dotted(a->ifa_addr);
            e.IpMask = Dotted(a->ifa_netmask);
        } else {
            continue;
        }
        entries.append(e);
    }
    const QString netFolder = Under(root, "/sys/class/net");
    return BuildAdapters(
        entries, ReadWhole(Under(root, "/proc/net/route")), [&](const QByteArray &name) {
            // The kernel gives an interface a "device" entry when a device stands behind it, which
            // filters out software interfaces whose names are not in the prefix list. The
            // interface list itself comes from the running system, whatever the root.
            return QFileInfo::exists(
                QDir(netFolder).filePath(QString::fromLocal8Bit(name) + "/device"));
        });
}

QByteArray ChooseMacText(const std::function<std::optional<QList<TAdapter>>()> &fetch) {
    const std::optional<QList<TAdapter>> first = fetch();
    if (!first)
        return {};
    QByteArray result;
    // The last adapter with hardware address, IP address, mask and gateway wins here, even if its
    // address is the "0" mark.
    for (const TAdapter &a : *first) {
        const QByteArray mac = MacToHex(a.HardwareAddress);
        if (!mac.isEmpty() && !a.IpAddress.isEmpty() && !a.IpMask.isEmpty() && !a.Gateway.isEmpty())
            result = mac;
    }
    // Looks at the last adapter of the list, which need not be the one chosen above. With a chosen
    // A and a last B that has a usable address, A stands and no second fetch is made.
    const QByteArray noted = result.isEmpty() || first->isEmpty()
                                 ? QByteArray("0")
                                 : MacToHex(first->last().HardwareAddress);
    if (noted == "0") {
        // The second round asks for no IP address or gateway: the last adapter with a usable
        // hardware address replaces the result, even one found before. If this fetch fails or
        // finds none, the earlier result stays.
        if (const std::optional<QList<TAdapter>> second = fetch()) {
            for (const TAdapter &a : *second) {
                const QByteArray mac = MacToHex(a.HardwareAddress);
                if (!mac.isEmpty() && mac != "0")
                    result = mac;
            }
        }
    }
    // The "0" mark stays inside; callers get an empty text for "no usable address".
    return result == "0" ? QByteArray() : result;
}

TSystemInfo::TSystemInfo(QObject *parent) : QObject(parent) { setObjectName("MInfo"); }

void TSystemInfo::Refresh() { FFacts = ReadMachineFacts(Root); }

QByteArray TSystemInfo::MacText() const {
    // A fetch function that is set replaces the system's adapters. Either way it may be called
    // twice for one text, and the two answers may differ.
    if (FetchAdapters)
        return ChooseMacText(FetchAdapters);
    return ChooseMacText([this] { return ReadAdapters(Root); });
}

} // namespace sysinfo
