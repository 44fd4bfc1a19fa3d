// DecryptString on any ciphertext under any key (the first 8 bytes of the input), checked
// against DecryptStream, which must agree on every input.
#include "core/wire/codek.h"

#include <QBuffer>

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
    if (Size < 8)
        return 0;
    const TBlowfishCipher Bf(Data, 8);
    const QByteArray Cipher(reinterpret_cast<const char *>(Data + 8), qsizetype(Size - 8));

    QByteArray Plain = "unset";
    bool StringOk = true;
    try {
        Bf.DecryptString(Cipher, Plain);
    } catch (const ECipherError &) {
        StringOk = false;
        if (Plain != "unset")
            std::abort();
    }

    QBuffer In, Out;
    In.setData(Cipher);
    In.open(QIODevice::ReadOnly);
    Out.open(QIODevice::WriteOnly);
    bool StreamOk = true;
    try {
        Bf.DecryptStream(In, Out);
    } catch (const ECipherError &) {
        StreamOk = false;
    }
    if (StringOk != StreamOk || (StringOk && (Out.data() != Plain || Plain.size() > Cipher.size())))
        std::abort();

    // A ciphertext whose last block carries well-formed padding enciphers back to itself.
    if (StringOk) {
        uint8_t Last[8];
        memcpy(Last, Cipher.constData() + Cipher.size() - 8, 8);
        Bf.DecryptBlock(Last);
        const int Pad = Last[7];
        bool Padded = Pad >= 1 && Pad <= 8;
        for (int I = 8 - Pad; Padded && I < 8; ++I)
            Padded = Last[I] == Pad;
        QByteArray Again;
        Bf.EncryptString(Plain, Again);
        if (Padded && Again != Cipher)
            std::abort();
    }
    return 0;
}
