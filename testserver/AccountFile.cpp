#include "testserver/AccountFile.h"

#include "core/wire/FileWrite.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>

#include <cctype>

namespace testserver {

namespace {

constexpr char kHeader[] = "trelwyn-testserver accounts 1";
constexpr int kFieldCount = 14;
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;
// A file of registered test accounts is small; one much larger is not one.
constexpr qint64 kMaxFileSize = 8 * 1024 * 1024;

QByteArray Hash(const QByteArray &salt, const QByteArray &password) {
    return QCryptographicHash::hash(salt + password, QCryptographicHash::Sha256);
}

QByteArray Encoded(const QByteArray &field) { return field.toPercentEncoding(); }

// Hex digits of exactly the given byte length, else nothing.
std::optional<QByteArray> FromHex(const QByteArray &hex, int bytes) {
    if (hex.size() != bytes * 2)
        return std::nullopt;
    for (char c : hex)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    return QByteArray::fromHex(hex);
}

} // namespace

void ProtectPassword(Account &account) {
    // An account read from the file has only its hash until its user logs on.
    if (!account.PassHash.isEmpty() &&
        (account.Password.isEmpty() ||
         account.PassHash == Hash(account.PassSalt, account.Password)))
        return;
    QByteArray salt(kSaltBytes, '\0');
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    account.PassSalt = salt;
    account.PassHash = Hash(salt, account.Password);
}

bool PasswordMatches(const Account &account, const QByteArray &password) {
    if (!account.PassHash.isEmpty() && account.Password.isEmpty())
        return Hash(account.PassSalt, password) == account.PassHash;
    return account.Password == password;
}

QByteArray AccountFileBytes(QList<Account> accounts) {
    QByteArray out = QByteArray(kHeader) + '\n';
    for (Account &a : accounts) {
        if (!a.Registered)
            continue;
        ProtectPassword(a);
        const QList<QByteArray> fields = {a.Name,
                                          a.PassSalt.toHex(),
                                          a.PassHash.toHex(),
                                          a.Country,
                                          a.Sex,
                                          a.Age,
                                          a.Type,
                                          a.RedDot,
                                          a.Color,
                                          a.Icon,
                                          a.BoxColor,
                                          a.About,
                                          a.Email,
                                          a.Expiry};
        QByteArrayList line;
        for (const QByteArray &f : fields)
            line << Encoded(f);
        out += line.join('\t') + '\n';
    }
    return out;
}

std::optional<QList<Account>> ParseAccountFile(const QByteArray &bytes) {
    QList<QByteArray> lines = bytes.split('\n');
    if (lines.isEmpty() || lines.takeFirst() != kHeader)
        return std::nullopt;
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // the last line's end
    QList<Account> out;
    for (const QByteArray &line : lines) {
        const QList<QByteArray> raw = line.split('\t');
        if (raw.size() != kFieldCount)
            return std::nullopt;
        QList<QByteArray> f;
        for (const QByteArray &r : raw)
            f << QByteArray::fromPercentEncoding(r);
        const std::optional<QByteArray> salt = FromHex(f[1], kSaltBytes);
        const std::optional<QByteArray> hash = FromHex(f[2], kHashBytes);
        if (f[0].isEmpty() || !salt || !hash)
            return std::nullopt;
        Account a;
        a.Name = f[0];
        a.PassSalt = *salt;
        a.PassHash = *hash;
        a.Country = f[3];
        a.Sex = f[4];
        a.Age = f[5];
        a.Type = f[6];
        a.RedDot = f[7];
        a.Color = f[8];
        a.Icon = f[9];
        a.BoxColor = f[10];
        a.About = f[11];
        a.Email = f[12];
        a.Expiry = f[13];
        a.Registered = true;
        out.append(a);
    }
    return out;
}

bool SaveAccountFile(const ServerData &data, const QString &path) {
    return WriteFileBytes(path, AccountFileBytes(data.Accounts));
}

bool LoadAccountFile(ServerData &data, const QString &path, QString *message) {
    QFile file(path);
    if (!file.exists())
        return true;
    std::optional<QList<Account>> accounts;
    if (file.size() <= kMaxFileSize && file.open(QIODevice::ReadOnly))
        accounts = ParseAccountFile(file.read(kMaxFileSize + 1));
    if (!accounts) {
        if (message)
            *message =
                QStringLiteral("%1 is damaged or unreadable: its accounts are not used").arg(path);
        return false;
    }
    for (const Account &a : *accounts)
        if (!data.FindAccount(a.Name))
            data.Accounts.append(a);
    return true;
}

} // namespace testserver
