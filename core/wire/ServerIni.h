// The server settings file "Data\server.ini": the chat server's address, its ports and the
// envelope's scrambler constants, shared by the client and the test chat server.
#pragma once

#include "core/wire/pubEnvelope.h"

#include <QString>

struct TServerSettings {
    QString Address = QStringLiteral("127.0.0.1");
    quint16 ChatPort = 6534;
    quint16 VoicePort = 3345;
    quint16 VideoPort = 3346;
    quint16 UserIconPort = 3347;
    quint16 RoomIconPort = 3348;
    quint16 FilePort = 3350;
    quint16 HttpPort = 80;
    // The web folder of the smiley pictures ("[web] smiley_base_url"); empty: the folder
    // "smileys" on the server's host (core/wire/Smileys.h). Written only when set.
    QByteArray SmileyBaseUrl;
    TEnvelopeSettings Envelope = TEnvelopeSettings::Defaults();

    bool operator==(const TServerSettings &) const = default;
};

// Reads the settings from the ini file at Path (a real file system path). When the file is
// missing it is first written with the defaults. A value that is missing or does not read as
// valid falls back to its default (the envelope's offset range as a pair); an unreadable file
// gives the defaults. Never throws.
TServerSettings LoadServerIni(const QString &Path);

// Writes all settings to Path (creating its folder) in the documented key order; answers
// whether the file was written (an address that the loader would refuse is not written).
bool SaveServerIni(const QString &Path, const TServerSettings &Settings);
