// The envelope against OpenSSL's Blowfish: each record costs one key schedule and one pass of
// ECB blocks, so OpenSSL's BF_set_key plus BF_ecb_encrypt over the same blocks is the yardstick.
// Prints Google Benchmark's table, then ours, OpenSSL's and the ratio side by side.
#include "core/wire/codek.h"
#include "core/wire/pubEnvelope.h"
#include "bench/SideBySide.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <openssl/blowfish.h>

namespace {

// A room chat line of Size bytes, as the room window sends it.
QByteArray ChatLine(int Size) {
    // The literal is cut after \x9F because a hex escape swallows every hex digit that follows,
    // and the C of ChatMsg is one; the cut before alice is there for the same reason.
    QByteArray Head = "\x9F"
                      "ChatMsg\xA6Lounge\xA6"
                      "alice\xA6<font color=\"#ff0000\">alice: </font><font>";
    QByteArray Tail = "</font>\xA6";
    QByteArray Body;
    const char *Words = "the quick brown fox jumps over the lazy dog ";
    // Adds one character at a time until head, body and tail make exactly Size bytes. Head is 64
    // bytes and Tail 8, so Size 200 gives a body of 128. The index wraps at 44, the length of
    // Words with its closing space. A Size below 72 leaves the body empty, and the line is then
    // longer than asked.
    while (Head.size() + Body.size() + Tail.size() < Size)
        Body.append(Words[Body.size() % 44]);
    return Head + Body.left(Size - Head.size() - Tail.size()) + Tail;
}

// Shared by the TBlowfishCipher and OpenSSL benches, so that both sides set up the same key; its
// length is passed as 8 at each use.
const uint8_t BenchKey[8] = {0x31, 0x41, 0x59, 0x26, 0x53, 0x58, 0x97, 0x93};

// OpenSSL doing what one record costs: key schedule, padding, every block.
QByteArray OpenSslEncrypt(const QByteArray &Plain) {
    BF_KEY Key;
    BF_set_key(&Key, 8, BenchKey);
    // Pad runs from 1 to 8 and is never 0, so the last byte always tells how much to strip. A text
    // of 200 bytes gets 8 more and becomes 208, or 26 blocks; one of 201 gets 7 and also ends at
    // 208.
    const int Pad = 8 - Plain.size() % 8;
    QByteArray Out(Plain.size() + Pad, Qt::Uninitialized);
    memcpy(Out.data(), Plain.constData(), Plain.size());
    memset(Out.data() + Plain.size(), Pad, Pad);
    auto *B = reinterpret_cast<unsigned char *>(Out.data());
    // BF_ecb_encrypt handles one block of 8 bytes per call and may write over its input, so the
    // padded copy is encrypted in place.
    for (qsizetype I = 0; I < Out.size(); I += 8)
        BF_ecb_encrypt(B + I, B + I, &Key, BF_ENCRYPT);
    return Out;
}

// Undoes OpenSslEncrypt with the same key. Cipher must hold at least one block and a whole number
// of them, which OpenSslEncrypt's padding ensures even for an empty text.
QByteArray OpenSslDecrypt(const QByteArray &Cipher) {
    BF_KEY Key;
    BF_set_key(&Key, 8, BenchKey);
    QByteArray Out(Cipher.size(), Qt::Uninitialized);
    const auto *In = reinterpret_cast<const unsigned char *>(Cipher.constData());
    auto *B = reinterpret_cast<unsigned char *>(Out.data());
    for (qsizetype I = 0; I < Out.size(); I += 8)
        BF_ecb_encrypt(In + I, B + I, &Key, BF_DECRYPT);
    // The last plain byte is the pad count: 208 bytes ending in 8 are cut back to 200. A count
    // larger than the whole buffer gives an empty result instead of a negative length.
    const int Pad = B[Out.size() - 1];
    Out.truncate(Pad > Out.size() ? 0 : Out.size() - Pad);
    return Out;
}

void EncodeCommandBench(benchmark::State &State, int Size) {
    const QByteArray Text = ChatLine(Size);
    for (auto _ : State)
        benchmark::DoNotOptimize(EncodeCommand(Text));
    // Counts the bytes of the text, without padding or frame header, so that the byte rates of all
    // six benches have the same base.
    State.SetBytesProcessed(State.iterations() * Size);
}

void DecodePayloadBench(benchmark::State &State, int Size) {
    // DecodePayload takes what follows the frame header, so the header is cut off once, before the
    // timing starts.
    const QByteArray Payload = EncodeCommand(ChatLine(Size)).mid(ServerFrameHeaderSize);
    // Guards against timing a decoder that fails early: after SkipWithError the loop below runs no
    // iterations and the report shows the error.
    if (DecodePayload(Payload) != ChatLine(Size))
        State.SkipWithError("record does not decode");
    for (auto _ : State)
        benchmark::DoNotOptimize(DecodePayload(Payload));
    State.SetBytesProcessed(State.iterations() * Size);
}

void CipherEncryptBench(benchmark::State &State, int Size) {
    const QByteArray Text = ChatLine(Size);
    for (auto _ : State) {
        // Built inside the timed loop so that setting up the key counts for each record, as
        // BF_set_key does in OpenSslEncrypt.
        const TBlowfishCipher Bf(BenchKey, 8);
        QByteArray Out;
        Bf.EncryptString(Text, Out);
        benchmark::DoNotOptimize(Out);
    }
    State.SetBytesProcessed(State.iterations() * Size);
}

void CipherDecryptBench(benchmark::State &State, int Size) {
    QByteArray Cipher;
    TBlowfishCipher(BenchKey, 8).EncryptString(ChatLine(Size), Cipher);
    for (auto _ : State) {
        const TBlowfishCipher Bf(BenchKey, 8);
        QByteArray Out;
        Bf.DecryptString(Cipher, Out);
        benchmark::DoNotOptimize(Out);
    }
    State.SetBytesProcessed(State.iterations() * Size);
}

void OpenSslEncryptBench(benchmark::State &State, int Size) {
    const QByteArray Text = ChatLine(Size);
    for (auto _ : State)
        benchmark::DoNotOptimize(OpenSslEncrypt(Text));
    State.SetBytesProcessed(State.iterations() * Size);
}

void OpenSslDecryptBench(benchmark::State &State, int Size) {
    const QByteArray Cipher = OpenSslEncrypt(ChatLine(Size));
    for (auto _ : State)
        benchmark::DoNotOptimize(OpenSslDecrypt(Cipher));
    State.SetBytesProcessed(State.iterations() * Size);
}

} // namespace
#pragma GCC diagnostic pop

int main(int argc, char **argv) {
    std::vector<TPair> Pairs;
    for (int Size : {200, 51200}) {
        const std::string N = "/" + std::to_string(Size);
        // Size is captured by value and handed to RegisterBenchmark, which keeps it as the bench's
        // second argument after this turn of the loop is over.
        auto Reg = [Size](const std::string &Name, void (*Fn)(benchmark::State &, int)) {
            benchmark::RegisterBenchmark(Name.c_str(), Fn, Size)->Unit(benchmark::kMicrosecond);
        };
        Reg("EncodeCommand" + N, EncodeCommandBench);
        Reg("DecodePayload" + N, DecodePayloadBench);
        Reg("TBlowfishCipher_encrypt" + N, CipherEncryptBench);
        Reg("TBlowfishCipher_decrypt" + N, CipherDecryptBench);
        Reg("OpenSSL_BF_encrypt" + N, OpenSslEncryptBench);
        Reg("OpenSSL_BF_decrypt" + N, OpenSslDecryptBench);
        // Both names repeat the registered ones, size suffix included. The OpenSSL result for a
        // size serves as the yardstick twice, for the full envelope and for the bare cipher.
        Pairs.push_back({"EncodeCommand" + N, "OpenSSL_BF_encrypt" + N});
        Pairs.push_back({"DecodePayload" + N, "OpenSSL_BF_decrypt" + N});
        Pairs.push_back({"TBlowfishCipher_encrypt" + N, "OpenSSL_BF_encrypt" + N});
        Pairs.push_back({"TBlowfishCipher_decrypt" + N, "OpenSSL_BF_decrypt" + N});
    }
    TSideBySide Reporter;
    if (!RunSideBySide(argc, argv, Reporter))
        return 1;

    // Our operation beside OpenSSL's doing the same key schedule and blocks.
    const double Worst = PrintPairs(Reporter, Pairs, "ours vs OpenSSL (same blocks)", 30,
                                    "ours us", 14, "OpenSSL us", 14);
    // The target is only printed; a worse ratio still ends with exit code 0.
    std::printf("worst ratio %.2fx (target 1.20x)\n", Worst);
    return 0;
}
