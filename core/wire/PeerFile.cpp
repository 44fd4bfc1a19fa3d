/*
 * Builds and parses the transfer's markers, checks the names, sizes and addresses in them, and
 * runs the receiving side as a state machine. Feed adds bytes to a buffer; Next hands out queued
 * actions and calls Pump for more when the queue is empty. Pump gives markers to OnMarker until a
 * "File" is accepted, then turns the buffer into writes until the announced size is reached.
 * Refuse and Complete are the two ways a transfer ends, and Feed ignores what comes after. The
 * caller must carry out the actions in the order given, since replies are queued behind the file
 * work they confirm.
 */
#include "core/wire/PeerFile.h"

#include <limits>
#include <utility>

namespace {

// Fields of the markers the two sides send; -1 for any other keyword.
int FieldCountOf(const QByteArray &keyword) {
    if (keyword == "File")
        return 2;
    if (keyword == "Begin" || keyword == "From" || keyword == "SRReady" || keyword == "POK" ||
        keyword == "EndOK")
        return 1;
    // No count of closed fields equals -1, so such a marker runs on to the next 0xAE, the end of
    // the buffer or the length limit.
    return -1;
}

} // namespace

QByteArray PeerFileMarker(const QByteArray &keyword, const QList<QByteArray> &fields) {
    QByteArray out;
    out.append(kMarkerStart);
    out.append(keyword);
    out.append(kFieldEnd);
    for (const QByteArray &field : fields) {
        out.append(field);
        out.append(kFieldEnd);
    }
    return out;
}

// The empty field adds a second 0xA9, and that byte is where TakeFileMarker ends a one-field
// marker without waiting for more input.
QByteArray BeginMarker() { return PeerFileMarker("Begin", {QByteArray()}); }
QByteArray FromMarker(const QByteArray &name) { return PeerFileMarker("From", {name}); }
QByteArray FileMarker(const QByteArray &name, qint64 size) {
    return PeerFileMarker("File", {name, QByteArray::number(size)});
}
QByteArray SRReadyMarker() { return PeerFileMarker("SRReady", {QByteArray()}); }
QByteArray POKMarker() { return PeerFileMarker("POK", {QByteArray()}); }
QByteArray EndOKMarker() { return PeerFileMarker("EndOK", {QByteArray()}); }

bool TakeFileMarker(const QByteArray &buffer, qsizetype &pos, QByteArray &keyword,
                    QList<QByteArray> &fields) {
    keyword.clear();
    fields.clear();
    const qsizetype start = buffer.indexOf(kMarkerStart, pos);
    if (start < 0) {
        pos = buffer.size();
        return false;
    }
    // A marker that has not ended within kMaxMarkerLength bytes ends there.
    const qsizetype end = qMin(buffer.size(), start + kMaxMarkerLength);
    bool keywordDone = false;
    int expected = -1;
    int closed = 0; // fields ended by their 0xA9
    for (qsizetype i = start + 1; i < end; ++i) {
        const char c = buffer[i];
        if (c == kMarkerStart) {
            // The next marker begins: this one ends with what it has.
            pos = i;
            return true;
        }
        if (c == kFieldEnd) {
            if (!keywordDone) {
                keywordDone = true;
                expected = FieldCountOf(keyword);
                fields.append(QByteArray());
                continue;
            }
            // The first 0xA9 ended the keyword and opened field 0; each later one closes a field.
            // "File" therefore ends at its third 0xA9, when closed is 2.
            ++closed;
            if (closed == expected) {
                pos = i + 1;
                return true;
            }
            if (fields.size() < kMaxMarkerFields)
                fields.append(QByteArray());
            continue;
        }
        if (!keywordDone)
            keyword.append(c);
        else if (closed < kMaxMarkerFields)
            fields.last().append(c);
    }
    // The bytes ended inside a marker: one of another keyword ends with them, one that is too
    // long is taken as it stands; otherwise it waits for the next read.
    if ((keywordDone && expected < 0) || end - start >= kMaxMarkerLength) {
        pos = end;
        return true;
    }
    // The scan starts again from the 0xAE on the next call, so the partial keyword and fields are
    // thrown away.
    keyword.clear();
    fields.clear();
    pos = start;
    return false;
}

bool ParseFileMarker(QByteArray &buffer, QByteArray &keyword, QList<QByteArray> &fields) {
    qsizetype pos = 0;
    const bool found = TakeFileMarker(buffer, pos, keyword, fields);
    // The cut is made even when no marker was found: it removes the stray bytes before an
    // incomplete marker, or the whole buffer when it holds no 0xAE.
    buffer.remove(0, pos);
    return found;
}

bool IsPlainPeerFileName(const QByteArray &name) {
    if (name.isEmpty() || name.size() > kMaxAnnouncedNameLength || name == "." || name == "..")
        return false;
    for (const char c : name) {
        // Where char is signed, bytes from 0x80 up are negative and would fail the control
        // character test without this cast.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || c == '\\' || c == '/' || c == kMarkerStart || c == kFieldEnd)
            return false;
    }
    return true;
}

// A name that ends in a separator gives an empty result, which IsPlainPeerFileName then refuses.
QByteArray LastPathComponent(const QByteArray &name) {
    const qsizetype cut = qMax(name.lastIndexOf('\\'), name.lastIndexOf('/'));
    return cut < 0 ? name : name.mid(cut + 1);
}

QByteArray StoredFileName(const QByteArray &name, int copy) {
    const QByteArray tag = copy > 0 ? " (" + QByteArray::number(copy) + ")" : QByteArray();
    // The extension is what follows the last dot, unless the dot starts the name.
    const qsizetype dot = name.lastIndexOf('.');
    const QByteArray base = dot > 0 ? name.left(dot) : name;
    const QByteArray extension = dot > 0 ? name.mid(dot) : QByteArray();
    const QByteArray suffix = tag + extension;
    if (base.size() + suffix.size() <= kMaxPeerFileNameLength)
        return base + suffix;
    // At least one byte of the base survives here. A 40-byte base with ".txt" and copy 1 has the
    // 8-byte suffix " (1).txt", so 24 bytes of the base are kept.
    if (suffix.size() < kMaxPeerFileNameLength)
        return base.left(kMaxPeerFileNameLength - suffix.size()) + suffix;
    // An extension too long to keep: the name is cut as a whole.
    return name.left(kMaxPeerFileNameLength - tag.size()) + tag;
}

bool ParsePeerFileSize(const QByteArray &text, qint64 &size) {
    if (text.isEmpty() || text.size() > 19)
        return false;
    quint64 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + quint64(c - '0'); // 19 digits cannot wrap 64 bits
    }
    // Nineteen digits reach 9999999999999999999, above the qint64 maximum of 9223372036854775807.
    if (value > quint64(std::numeric_limits<qint64>::max()))
        return false;
    size = qint64(value);
    return true;
}

bool ParseIPv4(const QByteArray &text, quint32 &address) {
    const QList<QByteArray> parts = text.split('.');
    if (parts.size() != 4)
        return false;
    quint32 value = 0;
    for (const QByteArray &part : parts) {
        if (part.isEmpty() || part.size() > 3)
            return false;
        int n = 0;
        for (const char c : part) {
            if (c < '0' || c > '9')
                return false;
            n = n * 10 + (c - '0');
        }
        if (n > 255)
            return false;
        value = (value << 8) | quint32(n);
    }
    address = value;
    return true;
}

quint8 PacketPercent(qint64 done, qint64 size) {
    if (size <= 0)
        return 100;
    if (done <= 0)
        return 0;
    if (done >= size)
        return 100;
    // Adding half the divisor rounds to nearest: 2 of 3 gives (400 + 3) / 6 = 67. A result of 100
    // can thus come before the end, as for 199 of 200. The product needs more than 64 bits for
    // large sizes.
    const unsigned __int128 scaled = static_cast<unsigned __int128>(done) * 200u + quint64(size);
    return quint8(scaled / (static_cast<unsigned __int128>(size) * 2u));
}

// ---------------------------------------------------------------------------------------------
// TPeerFileReceiver

void TPeerFileReceiver::Feed(const QByteArray &bytes) {
    // Bytes after the file, or after a refusal, are not part of anything.
    if (FState == Done || FState == Refused)
        return;
    FBuffer.append(bytes);
}

bool TPeerFileReceiver::Next(TPeerFileAction &action) {
    if (FQueue.isEmpty())
        Pump();
    if (FQueue.isEmpty())
        return false;
    action = FQueue.takeFirst();
    return true;
}

// Works until at least one action is queued or the input runs out. For a 40000-byte file, a read
// of 32768 gives Write, Send "POK" and Progress 82; the remaining 7232 give Write and then the
// actions of Complete.
void TPeerFileReceiver::Pump() {
    while (FQueue.isEmpty() && !FBuffer.isEmpty()) {
        if (FState == Announcing) {
            // Markers are taken by position and the buffer shortened once, so that many small
            // markers in one read cost one pass.
            QByteArray keyword;
            QList<QByteArray> fields;
            qsizetype pos = 0;
            bool found = false;
            while (FState == Announcing && FQueue.isEmpty() &&
                   (found = TakeFileMarker(FBuffer, pos, keyword, fields)))
                OnMarker(keyword, fields);
            // After an accepted "File" the bytes behind the marker are file data and must stay. In
            // the other states the buffer has been cleared already, and pos no longer refers to
            // it.
            if (FState == Announcing || FState == Receiving)
                FBuffer.remove(0, pos);
            // Without this return an incomplete marker would keep the outer loop spinning on the
            // same bytes.
            if (!found && FState == Announcing)
                return;
        } else if (FState == Receiving) {
            const qint64 n = qMin<qint64>(FBuffer.size(), FSize - FReceived);
            TPeerFileAction write;
            write.kind = TPeerFileAction::Write;
            if (n == FBuffer.size()) {
                write.Bytes = std::move(FBuffer);
                FBuffer = QByteArray();
            } else {
                write.Bytes = FBuffer.left(qsizetype(n));
                FBuffer.remove(0, qsizetype(n));
            }
            FQueue.append(std::move(write));
            FReceived += n;
            FSinceAck += n;
            // The last write is answered by "EndOK" from Complete, without a "POK" even when it
            // fills a block.
            if (FReceived == FSize) {
                Complete();
                return;
            }
            if (FSinceAck >= kPeerFileBlockSize) {
                FSinceAck = 0;
                TPeerFileAction ack;
                ack.kind = TPeerFileAction::Send;
                ack.Bytes = POKMarker();
                FQueue.append(std::move(ack));
            }
            TPeerFileAction progress;
            progress.kind = TPeerFileAction::Progress;
            progress.Size = FSize;
            progress.Received = FReceived;
            progress.Percent = PacketPercent(FReceived, FSize);
            FQueue.append(std::move(progress));
        } else {
            FBuffer.clear();
        }
    }
}

// "From" must come before "File": without it FFrom is empty and the name check refuses. value()
// gives an empty text for a missing field, so a cut "File" marker is refused by the comparisons
// below.
void TPeerFileReceiver::OnMarker(const QByteArray &keyword, const QList<QByteArray> &fields) {
    if (keyword == "From") {
        FFrom = fields.value(0);
        return;
    }
    if (keyword != "File")
        return; // "Begin" and anything else
    // A name that holds a path is written under its last component.
    const QByteArray name = LastPathComponent(FFrom);
    qint64 size = 0;
    if (!IsPlainPeerFileName(name))
        return Refuse("the name is not a plain file name");
    if (LastPathComponent(fields.value(0)) != name)
        return Refuse("the file's name differs from the name announced first");
    if (!FAcceptedName.isEmpty() && name != FAcceptedName)
        return Refuse("the file's name is not the one accepted");
    if (!ParsePeerFileSize(fields.value(1), size))
        return Refuse("the size is not a decimal number");
    if (FAcceptsSize && !FAcceptsSize(size))
        return Refuse("the size is not the one accepted");
    FName = name;
    FSize = size;
    FReceived = 0;
    FSinceAck = 0;
    TPeerFileAction create;
    create.kind = TPeerFileAction::Create;
    create.From = FFrom;
    create.Name = FName;
    create.Size = FSize;
    // Create goes ahead of "SRReady", so the caller handles the file before it tells the sender to
    // start.
    FQueue.append(std::move(create));
    TPeerFileAction ready;
    ready.kind = TPeerFileAction::Send;
    ready.Bytes = SRReadyMarker();
    FQueue.append(std::move(ready));
    FState = Receiving;
    // No data byte will arrive to trigger completion in Pump, so an empty file is completed here.
    if (FSize == 0)
        Complete();
}

void TPeerFileReceiver::Refuse(const QByteArray &reason) {
    FState = Refused;
    FBuffer.clear();
    TPeerFileAction refuse;
    refuse.kind = TPeerFileAction::Refuse;
    refuse.Reason = reason;
    FQueue.append(std::move(refuse));
}

void TPeerFileReceiver::Complete() {
    // Clearing the buffer drops bytes sent beyond the announced size. Commit is queued before
    // "EndOK", so the sender hears of success after the caller has handled the commit.
    FState = Done;
    FBuffer.clear();
    TPeerFileAction commit;
    commit.kind = TPeerFileAction::Commit;
    commit.Name = FName;
    FQueue.append(commit);
    TPeerFileAction end;
    end.kind = TPeerFileAction::Send;
    end.Bytes = EndOKMarker();
    FQueue.append(std::move(end));
    TPeerFileAction progress;
    progress.kind = TPeerFileAction::Progress;
    progress.Size = FSize;
    progress.Received = FReceived;
    progress.Percent = 100;
    FQueue.append(std::move(progress));
    TPeerFileAction finished;
    finished.kind = TPeerFileAction::Finished;
    finished.From = FFrom;
    finished.Name = FName;
    finished.Size = FSize;
    finished.Received = FReceived;
    FQueue.append(std::move(finished));
}
