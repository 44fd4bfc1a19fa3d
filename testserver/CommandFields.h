// Small checks the chat server's command handlers share.
#pragma once

#include "testserver/ChatServer.h"

#include <QByteArray>

namespace testserver {

// The command's field i; empty when it has fewer fields.
inline QByteArray Field(const ReceivedCommand &c, int i) {
    return i < c.Fields.size() ? c.Fields[i] : QByteArray();
}

// User and room names are compared without regard to case.
inline bool SameName(const QByteArray &a, const QByteArray &b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A colour as the clients read it: 1 to 9 decimal digits (an UpIcon with anything else would
// make the receiving handler fail).
inline bool IsColourText(const QByteArray &text) {
    if (text.isEmpty() || text.size() > 9)
        return false;
    for (char ch : text)
        if (ch < '0' || ch > '9')
            return false;
    return true;
}

} // namespace testserver
