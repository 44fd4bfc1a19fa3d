// The system-information component: the hardware facts of the machine identifier and the
// network adapters of the MAC text, from Linux's own sources (/proc/cpuinfo, /sys/class/dmi/id,
// /etc/machine-id, getifaddrs, /proc/net/route, /sys/class/net). The parsers are pure functions
// over the files' texts; the readers take the file system's root so that tests can give a
// folder of their own.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace sysinfo {

// The key under which the machine's id is hashed before it leaves the machine: the id itself
// is never sent, and other programs that hash it get other values.
inline constexpr char kMachineIdKey[] = "Trelwyn chat client: machine identifier";

// The facts the identifier is built from, in its order. The system serial and the main board's
// serial are readable by the administrator only, so they are never read: they stay empty for
// every user alike, which keeps the identifier the same whoever runs the program.
struct TMachineFacts {
    QByteArray SystemUUID; // the keyed hash of /etc/machine-id
    QByteArray CpuSerialNumber;
    QByteArray CpuMarketingName;
    QByteArray BiosDate;
    QByteArray SystemSerial;
    QByteArray MainBoardModel;
    QByteArray MainBoardSerial;
};

// HMAC-SHA256 under kMachineIdKey of the id in the text of /etc/machine-id (32 hex digits, any
// blanks around them), as 64 lower-case hex digits; empty when the text holds no such id.
QByteArray MachineIdDigest(const QByteArray &machineIdFile);

struct TCpuFacts {
    QByteArray MarketingName; // "model name" of the first processor, as the line has it
    QByteArray SerialNumber;  // "Serial" (boards that report one), else empty
};
TCpuFacts ParseCpuInfo(const QByteArray &cpuinfo);

// A value file of /sys/class/dmi/id: its first line.
QByteArray DmiValue(const QByteArray &fileText);

// The identifier text: the facts in order (each trimmed but the processor's name), joined, and
// the whole trimmed.
QByteArray MachineIdText(const TMachineFacts &facts);

// Reads the facts under the root ("/" for the machine itself); a file that is missing or
// cannot be read gives empty text.
TMachineFacts ReadMachineFacts(const QString &root = QStringLiteral("/"));

// ---- Network adapters ----

struct TAdapter {
    QByteArray Name;
    QByteArray HardwareAddress; // the address bytes
    QByteArray IpAddress;       // dotted text of its last IPv4 address, empty when none
    QByteArray IpMask;
    QByteArray Gateway; // dotted text of its first default gateway, empty when none
};

// One entry of the interface list (getifaddrs): a link entry with the hardware address, or an
// IPv4 entry with address and mask.
struct TInterfaceEntry {
    QByteArray Name;
    bool Loopback = false;
    QByteArray HardwareAddress; // link entries
    QByteArray IpAddress;       // IPv4 entries
    QByteArray IpMask;
};

// Each of the address's bytes as two upper-case hex digits; "0" when the digits from the ninth
// on are exactly "0000".
QByteArray MacToHex(const QByteArray &hardwareAddress);

// The first default route's gateway of each interface in the text of /proc/net/route.
QHash<QByteArray, QByteArray> ParseDefaultGateways(const QByteArray &routeText);

// Names of loopback and virtual interfaces (bridges, containers' pairs, tunnels).
bool IsVirtualInterfaceName(const QByteArray &name);

// The adapters in the order their link entries come, leaving out loopback and virtual ones and
// those that are no device (hasDevice false).
QList<TAdapter> BuildAdapters(const QList<TInterfaceEntry> &entries, const QByteArray &routeText,
                              const std::function<bool(const QByteArray &name)> &hasDevice);

// The machine's adapters, or nothing when the interface list cannot be read.
std::optional<QList<TAdapter>> ReadAdapters(const QString &root = QStringLiteral("/"));

// The MAC text of the adapter to report, fetching the adapter list once or twice: the last
// adapter with address, mask and gateway; when none, or when the list's last adapter has no
// usable MAC, the last adapter whose MAC text is not "0". Empty when there is none.
QByteArray ChooseMacText(const std::function<std::optional<QList<TAdapter>>()> &fetch);

// The component the data module holds as MInfo.
class TSystemInfo : public QObject {
public:
    explicit TSystemInfo(QObject *parent = nullptr);

    // Reads the facts anew.
    void Refresh();
    const TMachineFacts &Facts() const { return FFacts; }
    // Reads the adapters anew and chooses the MAC text.
    QByteArray MacText() const;

    // Where the files are read ("/" unless a test says otherwise).
    QString Root = QStringLiteral("/");
    // The adapter list's source; unset: the machine's own.
    std::function<std::optional<QList<TAdapter>>()> FetchAdapters;

private:
    TMachineFacts FFacts;
};

} // namespace sysinfo
