// Block ciphers: an abstract block cipher, the 8-byte block family with the ECB string
// operations, and Blowfish. Each 8-byte block is two 32-bit halves, L (bytes 0 to 3) and
// R (bytes 4 to 7), each stored least significant byte first.
#pragma once

#include <QByteArray>
#include <cstdint>
#include <stdexcept>

class QIODevice;

// Raised by the constructors and the decrypt operations; what() is the user-facing message,
// e.g. "Key must be at least 8 bytes long.".
class ECipherError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TBlockCipher {
public:
    virtual ~TBlockCipher() = default;
    TBlockCipher(const TBlockCipher &) = delete;
    TBlockCipher &operator=(const TBlockCipher &) = delete;

    // Size facts of the class (each concrete class also has them as static constants, so they
    // can be asked without an object). KeySize is the minimum key length in bytes; MaxKeySize
    // is not enforced.
    virtual int KeySize() const = 0;
    virtual int MaxKeySize() const { return KeySize(); }
    virtual int BlockSize() const = 0;
    // (PlainLength div BlockSize + 1) * BlockSize: padding always adds 1 to BlockSize bytes.
    qint64 CiphertextLength(qint64 PlainLength) const;

    // ECB over a stream, from Source's current position to its end, in 512-block chunks.
    // EncryptStream pads the last block with p bytes of value p (1 to BlockSize).
    void EncryptStream(QIODevice &Source, QIODevice &Dest) const;
    // Throws ECipherError("Ciphertext length is not a multiple of N.") before reading or
    // writing anything when the bytes left in Source are none or not whole blocks.
    void DecryptStream(QIODevice &Source, QIODevice &Dest) const;

    // One block in place (BlockSize bytes).
    virtual void EncryptBlock(uint8_t *Block) const = 0;
    virtual void DecryptBlock(uint8_t *Block) const = 0;

protected:
    TBlockCipher() = default;
    // Throws ECipherError("Key must be at least N bytes long.") when KeyLength < MinLength.
    static void CheckKeyLength(qint64 KeyLength, int MinLength);
};

class T64BitBlockCipher : public TBlockCipher {
public:
    static constexpr int kClassBlockSize = 8;
    static constexpr qint64 ClassCiphertextLength(qint64 PlainLength) {
        return (PlainLength / kClassBlockSize + 1) * kClassBlockSize;
    }

    int BlockSize() const override { return kClassBlockSize; }

    virtual void EncryptBlock64(uint32_t &L, uint32_t &R) const = 0;
    virtual void DecryptBlock64(uint32_t &L, uint32_t &R) const = 0;

    void EncryptBlock(uint8_t *Block) const override;
    void DecryptBlock(uint8_t *Block) const override;

    // ECB with padding: Cipher becomes (Plain.size() div 8 + 1) * 8 bytes.
    virtual void EncryptString(const QByteArray &Plain, QByteArray &Cipher) const;
    // Throws ECipherError("Ciphertext is not a multiple of 8 bytes.") and leaves Plain
    // untouched when Cipher is empty or not whole blocks. The last byte of the last block is
    // the pad count: 0 removes nothing, more than the text leaves it empty.
    virtual void DecryptString(const QByteArray &Cipher, QByteArray &Plain) const;

protected:
    T64BitBlockCipher() = default;
};

class TBlowfishCipher final : public T64BitBlockCipher {
public:
    static constexpr int kClassKeySize = 8;
    static constexpr int kClassMaxKeySize = 56;

    // Runs the key schedule; throws ECipherError when KeyLength < 8. Longer keys are taken
    // cyclically for the 18 P-words (bytes after the 72nd have no effect).
    TBlowfishCipher(const void *Key, qint64 KeyLength);
    explicit TBlowfishCipher(const QByteArray &Key);

    int KeySize() const override { return kClassKeySize; }
    int MaxKeySize() const override { return kClassMaxKeySize; }

    void EncryptBlock64(uint32_t &L, uint32_t &R) const override;
    void DecryptBlock64(uint32_t &L, uint32_t &R) const override;

    void EncryptString(const QByteArray &Plain, QByteArray &Cipher) const override;
    void DecryptString(const QByteArray &Cipher, QByteArray &Plain) const override;

    // The initial tables of the key schedule (the fractional hexadecimal digits of pi):
    // P-array first (18 words), then S-boxes 0 to 3 (256 words each).
    static const uint32_t InitialP[18];
    static const uint32_t InitialS[4][256];

private:
    uint32_t P[18];
    uint32_t S[4][256];

    inline uint32_t F(uint32_t X) const;
    inline void Encrypt(uint32_t &L, uint32_t &R) const;
    inline void Decrypt(uint32_t &L, uint32_t &R) const;
};
