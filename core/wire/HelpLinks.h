// The help links file "Data\hlpurl.hmr": records back to back up to the end of the file, each a
// caption, a web address and an optional bitmap picture (little-endian lengths: 16-bit caption
// and address lengths, a 32-bit signed picture length, 0 or below for none). The program only
// reads it.
#pragma once

#include <QByteArray>
#include <QList>

struct THelpLink {
    QByteArray Caption;
    QByteArray Address;
    QByteArray Picture; // a Windows bitmap file, empty when the record has none
};

// The records in file order. A record whose lengths run past the end of the file ends the
// reading: the records before it are kept, nothing outside the bytes is read.
QList<THelpLink> ReadHelpLinks(const QByteArray &bytes);

// The file form of the records (for tests and tools that make such files).
QByteArray HelpLinksFileBytes(const QList<THelpLink> &links);
