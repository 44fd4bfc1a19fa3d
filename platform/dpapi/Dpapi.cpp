#include "platform/dpapi/Dpapi.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtDebug>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace dpapi {
namespace {

constexpr int kKeySize = 32;
constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;
constexpr char kVersion = 0x01;
const QByteArray kContext = QByteArrayLiteral("trelwyn-user-data");

QString &OverridePath() {
    static QString path;
    return path;
}

bool ReadAll(int fd, char *buffer, int size) {
    int got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, buffer + got, size - got);
        if (n <= 0)
            return false;
        got += int(n);
    }
    return true;
}

// Only the user's own regular file of mode 0600 is taken as the key: not a link (the last part of
// the path is not followed), not a file others may read or write, not one another user placed.
bool PrivateKeyFile(const struct stat &st) {
    return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 07777) == 0600 &&
           st.st_size == kKeySize;
}

std::optional<QByteArray> ReadKey(const QString &path) {
    const QByteArray local = QFile::encodeName(path);
    // Not blocking: a FIFO put there opens at once, and is then refused.
    const int fd = ::open(local.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        if (errno != ENOENT)
            qWarning("the key file %s is refused: %s", qPrintable(path), strerror(errno));
        return std::nullopt;
    }
    QByteArray key(kKeySize + 1, '\0');
    struct stat st {};
    const bool ok =
        ::fstat(fd, &st) == 0 && PrivateKeyFile(st) && ReadAll(fd, key.data(), kKeySize);
    ::close(fd);
    if (!ok) {
        qWarning("the key file %s is refused: not the user's own file of mode 0600",
                 qPrintable(path));
        return std::nullopt;
    }
    key.truncate(kKeySize);
    return key;
}

// Makes the key file when missing. An existing file is never replaced: what was sealed under
// it must stay readable.
std::optional<QByteArray> LoadOrCreateKey() {
    const QString path = KeyFilePath();
    if (auto key = ReadKey(path))
        return key;
    // Something is there that is not a key we may use (a link, even a dangling one, included):
    // it is never replaced, and nothing is protected.
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0)
        return std::nullopt;
    const QString dir = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(dir))
        return std::nullopt;
    QFile::setPermissions(dir,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QByteArray key(kKeySize, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(key.data()), kKeySize) != 1)
        return std::nullopt;
    const QByteArray local = QFile::encodeName(path);
    const int fd =
        ::open(local.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return ReadKey(path); // another instance made it first
    // 0600 whatever the umask, so that the file passes its own check.
    const bool ok = ::fchmod(fd, 0600) == 0 && ::write(fd, key.constData(), kKeySize) == kKeySize &&
                    ::fsync(fd) == 0;
    ::close(fd);
    if (!ok) {
        ::unlink(local.constData());
        return std::nullopt;
    }
    return key;
}

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

const unsigned char *U(const QByteArray &b) {
    return reinterpret_cast<const unsigned char *>(b.constData());
}
unsigned char *U(QByteArray &b) { return reinterpret_cast<unsigned char *>(b.data()); }

} // namespace

QString KeyFilePath() {
    if (!OverridePath().isEmpty())
        return OverridePath();
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           "/trelwyn/user.key";
}

void SetKeyFilePath(const QString &path) { OverridePath() = path; }

std::optional<QByteArray> Protect(const QByteArray &clear) {
    const auto key = LoadOrCreateKey();
    if (!key)
        return std::nullopt;
    QByteArray blob(1 + kNonceSize + clear.size() + kTagSize, '\0');
    blob[0] = kVersion;
    QByteArray nonce(kNonceSize, '\0');
    if (RAND_bytes(U(nonce), kNonceSize) != 1)
        return std::nullopt;
    memcpy(blob.data() + 1, nonce.constData(), kNonceSize);
    CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int len = 0;
    unsigned char *out = U(blob) + 1 + kNonceSize;
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, U(*key), U(nonce)) != 1 ||
        EVP_EncryptUpdate(ctx.get(), nullptr, &len, U(kContext), int(kContext.size())) != 1 ||
        EVP_EncryptUpdate(ctx.get(), out, &len, U(clear), int(clear.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), out + len, &len) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, out + clear.size()) != 1)
        return std::nullopt;
    return blob;
}

std::optional<QByteArray> Unprotect(const QByteArray &blob) {
    if (blob.size() < 1 + kNonceSize + kTagSize || blob[0] != kVersion)
        return std::nullopt;
    const auto key = ReadKey(KeyFilePath());
    if (!key)
        return std::nullopt;
    const QByteArray nonce = blob.mid(1, kNonceSize);
    const int textSize = int(blob.size()) - 1 - kNonceSize - kTagSize;
    const QByteArray cipher = blob.mid(1 + kNonceSize, textSize);
    QByteArray tag = blob.right(kTagSize);
    QByteArray clear(textSize, '\0');
    CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int len = 0;
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, U(*key), U(nonce)) != 1 ||
        EVP_DecryptUpdate(ctx.get(), nullptr, &len, U(kContext), int(kContext.size())) != 1 ||
        EVP_DecryptUpdate(ctx.get(), U(clear), &len, U(cipher), textSize) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, U(tag)) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), U(clear) + len, &len) != 1)
        return std::nullopt;
    return clear;
}

} // namespace dpapi
