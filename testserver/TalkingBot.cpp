/*
 * Plays one recording again and again, in turns, to a voice relay. Start opens a chat session and
 * the link, whose connect handler introduces the bot with a hello; Run starts the timer behind
 * Tick. FTalking means the floor is held and FOffset marks the next byte to send, while FRest
 * counts down the pause between turns. ReadSpeechWave and MakeToneSpeech produce samples in the
 * format the encoder is set up for.
 */
#include "testserver/TalkingBot.h"

#include "core/wire/pubEnvelope.h"
#include "testserver/ChatServer.h"
#include "testserver/VoiceRelay.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace testserver {

namespace {

// 40 ms of 16-bit samples at 8000 Hz.
constexpr qsizetype kPacketBytes = qsizetype(TalkingBot::kRate) * TalkingBot::kTickMs / 1000 * 2;

// Reads without a bounds check: the caller makes sure that four bytes remain at the offset.
quint32 Le32(const QByteArray &b, qsizetype at) {
    return qFromLittleEndian<quint32>(b.constData() + at);
}

quint16 Le16(const QByteArray &b, qsizetype at) {
    return qFromLittleEndian<quint16>(b.constData() + at);
}

} // namespace

std::optional<QByteArray> ReadSpeechWave(const QByteArray &file) {
    if (file.size() < 12 || !file.startsWith("RIFF") || file.mid(8, 4) != "WAVE")
        return std::nullopt;
    bool format = false;
    qsizetype at = 12;
    // A chunk header takes 8 bytes, a four-letter id and a size; a shorter tail ends the search.
    while (file.size() - at >= 8) {
        const QByteArray id = file.mid(at, 4);
        const qsizetype size = qsizetype(Le32(file, at + 4));
        const qsizetype body = at + 8;
        const qsizetype available = file.size() - body;
        if (id == "fmt ") {
            if (size < 16 || available < 16)
                return std::nullopt;
            // The fields are the format tag (1 is PCM), the channel count, the sample rate and the
            // bits per sample.
            format = Le16(file, body) == 1 && Le16(file, body + 2) == 1 &&
                     Le32(file, body + 4) == quint32(TalkingBot::kRate) &&
                     Le16(file, body + 14) == 16;
            if (!format)
                return std::nullopt;
        } else if (id == "data") {
            // A writer that could not go back to fix the size leaves it too large: take what is
            // there.
            const qsizetype bytes = std::min(size, available) & ~qsizetype(1);
            // The mask above drops an odd last byte, so only whole samples are returned. A data
            // chunk ahead of the format chunk is refused, as its format is still unknown.
            if (!format || bytes == 0)
                return std::nullopt;
            return file.mid(body, bytes);
        }
        if (size > available)
            return std::nullopt;
        // A 5-byte chunk whose body starts at 20 puts the next header at 26.
        at = body + size + (size & 1); // chunks are padded to an even size
    }
    return std::nullopt;
}

QByteArray MakeToneSpeech() {
    // Four rising notes of 300 ms, each faded in and out, with 100 ms of quiet after each.
    constexpr double kNotes[] = {392.0, 494.0, 587.0, 784.0};
    constexpr int kNote = TalkingBot::kRate * 300 / 1000;
    constexpr int kGap = TalkingBot::kRate * 100 / 1000;
    constexpr int kFade = TalkingBot::kRate * 20 / 1000;
    QByteArray pcm;
    for (double frequency : kNotes) {
        for (int i = 0; i < kNote; ++i) {
            // The fade lasts 160 samples at either end: sample 80 is at half volume, and sample 0
            // is silent, which avoids a click.
            const double fade = std::min({1.0, double(i) / kFade, double(kNote - i) / kFade});
            const double value =
                8000.0 * fade * std::sin(2 * std::numbers::pi * frequency * i / TalkingBot::kRate);
            char b[2];
            qToLittleEndian<qint16>(qint16(std::lround(value)), b);
            pcm.append(b, 2);
        }
        pcm.append(kGap * 2, '\0');
    }
    return pcm;
}

TalkingBot::TalkingBot(ChatServer &chat, const QByteArray &room, const QByteArray &name,
                       const QByteArray &pcm, QObject *parent)
    : QObject(parent), FChat(&chat), FRoom(room), FName(name), FPcm(pcm) {
    FEncoder.Init(kRate, kQuality);
    FTimer.setInterval(kTickMs);
    FTimer.setTimerType(Qt::PreciseTimer);
    connect(&FTimer, &QTimer::timeout, this, &TalkingBot::Tick);
    FLink.OnConnect = [this](TCustomWinSocket *) {
        FLink.SendStream(MakeMediaHello(FRoom, FName));
    };
}

TalkingBot::~TalkingBot() { Stop(); }

void TalkingBot::Start(quint16 voicePort) {
    // Session 0 means not joined, so a repeated Start adds no second session.
    if (FChat && FSession == 0) {
        FSession = FChat->AddBot(FName);
        // A member of its room on the chat side too, so that the room lists it.
        FChat->BotSends(FSession, MakeCommand("JoinRoom", {FName, "General Chat", FRoom}));
    }
    FLink.SetAddress("127.0.0.1");
    FLink.SetPort(voicePort);
    FLink.SetActive(true);
}

void TalkingBot::Run() { FTimer.start(); }

void TalkingBot::Stop() {
    FTimer.stop();
    if (FChat && FSession != 0) {
        // EndTalk has to go out while the session still exists, hence before Disconnect.
        if (FTalking)
            FChat->BotSends(FSession, MakeCommand("EndTalk", {FRoom, FName}));
        FChat->Disconnect(FSession);
    }
    FSession = 0;
    FTalking = false;
    FLink.SetActive(false);
}

void TalkingBot::Tick() {
    if (!FChat || FSession == 0 || !FLink.Active() || FPcm.isEmpty())
        return;
    if (!FTalking) {
        // 50 ticks of 40 ms make a rest of two seconds.
        if (FRest > 0) {
            --FRest;
            return;
        }
        FChat->BotSends(FSession, MakeCommand("WTM", {FRoom, FName}));
        // The answer to WTM is read from the floor itself. FChat is tested again because it turns
        // null if the server is destroyed during the call.
        if (!FChat || FChat->Floor.Holder(FRoom).compare(FName, Qt::CaseInsensitive) != 0) {
            FRest = kRestTicks;
            return;
        }
        FTalking = true;
        FOffset = 0;
    }
    // The last piece may be short: 1500 bytes go out as 640, 640 and 220.
    FLink.SendStream(FEncoder.EncodeVoicePacket(FPcm.mid(FOffset, kPacketBytes)));
    FOffset += kPacketBytes;
    if (FOffset >= FPcm.size()) {
        FTalking = false;
        FRest = kRestTicks;
        if (FChat)
            FChat->BotSends(FSession, MakeCommand("EndTalk", {FRoom, FName}));
    }
}

} // namespace testserver
