/*
 * Keeps the client's program folder, finds files below it whatever the case of their names, and
 * converts small pieces of text: lines, numbers, sizes, dates, links, country and charset names.
 * The folder is the one value kept between calls. It is empty until SetProgramFolder has run, so
 * that call must come before ProgramPath or SetOptLine; ChooseProgramFolder only picks a candidate
 * and leaves the setting to its caller. Changing an option line runs through most of the file
 * part: ProgramPath finds the file, SplitLines takes it apart, and JoinLines puts it together for
 * writing. The text conversions answer unusable input with a plain value such as 0, -1 or an empty
 * text.
 */
#include "core/client/pub.h"

#include "core/client/Boxes.h"

#include "platform/memdata/MemTable.h"
#include "platform/vcl/Codec.h"
#include "platform/vcl/WaitMs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QTemporaryFile>

#include <array>

namespace {

// A static inside the function is built on first use, so the folder can be asked for even while
// other files' globals are being initialised.
QString &ProgramFolderRef() {
    static QString folder;
    return folder;
}

// Testing has a side effect: mkpath creates the folder, with its missing parents, when it is not
// there yet.
bool IsWritableFolder(const QString &folder) {
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return false;
    // Permission bits say nothing for root; only a real write tells.
    QTemporaryFile probe(folder + "/.write-probe-XXXXXX");
    // The probe file is removed again when the object goes out of scope, so a successful test
    // leaves only the folder behind.
    return probe.open();
}

} // namespace

QString ProgramFolder() { return ProgramFolderRef(); }

// Stores an absolute path ending in exactly one slash. cleanPath drops a trailing slash except for
// the root folder, so the slash is added only where it is missing.
void SetProgramFolder(const QString &folder) {
    QString f = QDir::cleanPath(QDir(folder).absolutePath());
    if (!f.endsWith('/'))
        f += '/';
    ProgramFolderRef() = f;
}

// The first writable candidate wins, so the order of the list is the order of preference. When
// none is writable the last one is returned all the same, and a caller cannot tell this from
// success.
QString ChooseProgramFolder(const QStringList &candidates) {
    for (const QString &c : candidates)
        if (IsWritableFolder(c))
            return c;
    return candidates.isEmpty() ? QString() : candidates.last();
}

// Walks the name part by part, with either kind of slash, so that names written for a file system
// that ignores case also work on one that does not. With a folder "data" on disk, "Data\opt.dat"
// gives "data/opt.dat".
QString ResolveUnder(const QString &folder, const QString &name) {
    QString path = folder;
    if (!path.endsWith('/'))
        path += '/';
    QString rest = name;
    rest.replace('\\', '/');
    const QStringList parts = rest.split('/', Qt::SkipEmptyParts);
    for (int i = 0; i < parts.size(); ++i) {
        const QString &part = parts[i];
        QString chosen = part;
        // An exact match goes first: where "Opt.dat" and "opt.dat" both exist, the name as written
        // decides, and the folder is listed only when that fails.
        if (!QFileInfo::exists(path + part)) {
            const QStringList entries =
                QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
            for (const QString &e : entries) {
                if (e.compare(part, Qt::CaseInsensitive) == 0) {
                    chosen = e;
                    break;
                }
            }
        }
        // A part found in no spelling is added as given, so the path of a file still to be created
        // comes out usable.
        path += chosen;
        if (i + 1 < parts.size())
            path += '/';
    }
    return path;
}

QString ProgramPath(const QString &name) { return ResolveUnder(ProgramFolder(), name); }

// Without a slash the whole text is the name; a path ending in a slash gives an empty one.
QByteArray FileNameOnly(const QByteArray &path) {
    QByteArray p = path;
    p.replace('\\', '/');
    const qsizetype slash = p.lastIndexOf('/');
    return slash < 0 ? p : p.mid(slash + 1);
}

QString FileNameOnly(const QString &path) {
    QString p = path;
    p.replace('\\', '/');
    const qsizetype slash = p.lastIndexOf('/');
    return slash < 0 ? p : p.mid(slash + 1);
}

// Up to 32 characters stay as they are; a longer path becomes 25, three dots and its last 22,
// which keeps the file name's end in view.
QString ShortenPath(const QString &path) {
    if (path.size() <= 32)
        return path;
    return "..." + path.right(22);
}

// A missing or unnamed file counts as success, so false comes only from writing the target. The
// source is held in memory as a whole.
bool CopyFileBytes(const QString &source, const QString &target) {
    if (source.isEmpty() || target.isEmpty())
        return true;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return true; // no source: nothing to copy
    return WriteFileBytes(target, in.readAll());
}

void WaitMs(int milliseconds) { vcl::WaitMs(milliseconds); }

// CR, LF and CR LF each end one line, and a break at the very end adds no empty line after it.
// "a\r\n\r\nb" gives "a", "" and "b".
QList<QByteArray> SplitLines(const QByteArray &text) {
    QList<QByteArray> lines;
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.append(text.mid(start, i - start));
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            start = i + 1;
        }
        ++i;
    }
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

// The last line gets its break too. Because of this SplitLines returns the same list, even one
// ending in an empty line, as long as no line holds a break itself.
QByteArray JoinLines(const QList<QByteArray> &lines) {
    QByteArray out;
    for (const QByteArray &l : lines) {
        out += l;
        out += "\r\n";
    }
    return out;
}

// A negative index means there is nothing to store and counts as success. Otherwise the whole file
// is rewritten, with CR LF after each line whatever breaks it had before.
bool SetOptLine(int index, const QByteArray &text) {
    if (index < 0)
        return true;
    const QString path = ProgramPath("Data\\opt.dat");
    QList<QByteArray> lines;
    QFile in(path);
    if (in.exists()) {
        if (!in.open(QIODevice::ReadOnly)) {
            // An unreadable file is left as it is rather than overwritten.
            qWarning("could not read %s: %s", qPrintable(path), qPrintable(in.errorString()));
            return false;
        }
        lines = SplitLines(in.readAll());
        in.close();
        // An existing file never grows here: an index past its end leaves its lines as they were.
        if (index < lines.size())
            lines[index] = text;
    } else {
        // A new file is padded so that the text lands on its own line: index 2 gives two empty
        // lines, then the text.
        for (int i = 0; i < index; ++i)
            lines.append(QByteArray());
        lines.append(text);
    }
    return WriteFileBytes(path, JoinLines(lines));
}

void ShowWriteFailure(const QString &fileName) {
    // Shown without waiting: the dispatcher reports writes too, and its boxes never block.
    boxes::OpenError(QStringLiteral("The file \"%1\" could not be written.").arg(fileName));
}

// Takes digits only; a sign, a blank or any other byte makes the result 0, which therefore cannot
// be told from a real "0".
int SafeStrToInt(const QByteArray &text) {
    // Nine digits reach at most 999999999, which fits an int, so the sum below cannot overflow.
    if (text.isEmpty() || text.size() > 9)
        return 0;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Each unit starts only above its limit: 1024 gives "1024bytes", 1536 gives "1.50Kb", and 1048576
// is still "1024.00Kb".
QByteArray FormatByteSize(qint64 bytes) {
    const QLocale locale;
    auto scaled = [&](double divisor, const char *unit) {
        QByteArray text = QByteArray::number(double(bytes) / divisor, 'f', 2);
        // QByteArray::number always writes a dot; the locale's own decimal mark replaces it.
        text.replace('.', locale.decimalPoint().toLatin1());
        return text + unit;
    };
    if (bytes > (qint64(1) << 30))
        return scaled(double(qint64(1) << 30), "Gb");
    if (bytes > (qint64(1) << 20))
        return scaled(double(qint64(1) << 20), "Mb");
    if (bytes > 1024)
        return scaled(1024.0, "Kb");
    return QByteArray::number(bytes) + "bytes";
}

// Compares by the formatted text, since the rounded size is all the other side gives. Letters and
// digits must agree, while two differing bytes that are neither are let pass, so "1.50Kb" matches
// "1,50Kb" from a locale with another decimal mark.
bool SizeTextMatches(qint64 bytes, const QByteArray &sizeText) {
    const QByteArray own = FormatByteSize(bytes);
    if (own.size() != sizeText.size())
        return false;
    auto isWordByte = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    };
    for (qsizetype i = 0; i < own.size(); ++i)
        if (own[i] != sizeText[i] && (isWordByte(own[i]) || isWordByte(sizeText[i])))
            return false;
    return true;
}

// The three readers expect year, month and day as eight digits in a row: "20050314" gives day 14,
// month 3 and year index 3. A shorter text gives 0.
int DayOfDateText(const QByteArray &t) { return t.size() < 8 ? 0 : SafeStrToInt(t.mid(6, 2)); }
int MonthOfDateText(const QByteArray &t) { return t.size() < 8 ? 0 : SafeStrToInt(t.mid(4, 2)); }
// The index counts from 2002, so 0 stands for that year as well as for a text that is too short.
int YearIndexOfDateText(const QByteArray &t) {
    return t.size() < 8 ? 0 : SafeStrToInt(t.left(4)) - 2002;
}

QByteArray StripMarkers(const QByteArray &text) {
    QByteArray out = text;
    for (const char marker : {char(0xAE), char(0xA9)}) {
        QByteArray kept;
        kept.reserve(out.size());
        int removed = 0;
        for (const char c : out) {
            // The count starts anew for each marker byte; from the 1001st occurrence on, that byte
            // stays in the text.
            if (c == marker && removed < 1000) {
                ++removed;
                continue;
            }
            kept.append(c);
        }
        out = kept;
    }
    return out;
}

// Returns the text itself when it passes and an empty one when not. Only the first "@" and the
// first "." are looked at, each of which must have something before and after it; their order does
// not matter, so "a.b@c" passes.
QByteArray CheckEmail(const QByteArray &text) {
    const qsizetype at = text.indexOf('@');
    const qsizetype dot = text.indexOf('.');
    if (at < 0 || dot < 0)
        return {};
    const qsizetype last = text.size() - 1;
    if (at == 0 || at == last || dot == 0 || dot == last)
        return {};
    return text;
}

// An empty text stays empty rather than becoming a bare prefix. The prefixes are recognised in any
// case, and the text's own spelling is kept.
QByteArray NormalizeUrl(const QByteArray &text) {
    if (text.isEmpty())
        return text;
    for (const char *prefix : {"http://", "ftp://", "mailto:"}) {
        const QByteArray p(prefix);
        if (text.left(p.size()).compare(p, Qt::CaseInsensitive) == 0)
            return text;
    }
    return "http://" + text;
}

// Copies the text in one pass, keeping link and image tags with their attributes and dropping
// every other angle bracket. Only the brackets go, not what stood between them: "<b>x</b>" leaves
// "bx/b". Tags are recognised in lower case only, and "</a>" only while a link is open.
QByteArray KeepLinksAndImages(const QByteArray &input) {
    QByteArray text = input;
    if (!text.endsWith("\r\n"))
        text += "\r\n";
    const qsizetype len = text.size();
    auto at = [&](qsizetype pos, const char *word) {
        const qsizetype n = qsizetype(strlen(word));
        return pos + n <= len && memcmp(text.constData() + pos, word, size_t(n)) == 0;
    };
    QByteArray out;
    out.reserve(len);
    bool inLinkTag = false, inLink = false, inImageTag = false;
    qsizetype pos = 0;
    // The scan ends before the final line feed, so "abc" comes out as "abc\r".
    while (pos < len - 1) {
        if (at(pos, "<a ") && !inLinkTag) {
            out += "<a ";
            inLinkTag = true;
            pos += 3;
            continue;
        }
        // There is no continue here: the checks below look at the byte after the bracket in the
        // same turn, so a picture or "</a>" directly behind it keeps its tag.
        if (pos < len && text[pos] == '>' && inLinkTag) {
            out += '>';
            inLink = true;
            inLinkTag = false;
            ++pos;
        }
        if (inLink && at(pos, "</a>")) {
            out += "</a>";
            inLink = false;
            pos += 4;
            continue;
        }
        if (at(pos, "<img ") && !inLinkTag) {
            out += "<img ";
            inImageTag = true;
            pos += 5;
        }
        if (pos < len && text[pos] == '>' && inImageTag) {
            out += '>';
            inImageTag = false;
            ++pos;
            // What follows the picture is looked at afresh: a link or picture right after it
            // (as the link panel writes them) keeps its tag.
            continue;
        }
        if (pos < len) {
            const char c = text[pos];
            if (c != '<' && c != '>')
                out += c;
        }
        ++pos;
    }
    return out;
}

// The code must be a positive number but is then compared as text, so "01" does not find a row
// holding "1". No match gives an empty name.
QByteArray CountryNameFromCode(const MemTable &countries, const QByteArray &code) {
    if (SafeStrToInt(code) <= 0)
        return {};
    const int n = countries.FieldIndex("N"), name = countries.FieldIndex("Name");
    for (int r = 0; r < countries.RecordCount(); ++r)
        if (countries.Text(r, n) == code)
            return countries.Text(r, name);
    return {};
}

QByteArray CountryCodeFromName(const MemTable &countries, const QByteArray &name) {
    const int n = countries.FieldIndex("N"), nameField = countries.FieldIndex("Name");
    for (int r = 0; r < countries.RecordCount(); ++r)
        if (countries.Text(r, nameField) == name)
            return countries.Text(r, n);
    return {};
}

// Fewer than four bytes leave all the flags as they were; bytes after the fourth are ignored.
// "1011" sets the first, third and fourth and clears the second.
void SetRedDotFlags(const QByteArray &flags, bool (&redDotFlags)[4]) {
    if (flags.size() <= 3)
        return;
    for (int i = 0; i < 4; ++i)
        redDotFlags[i] = flags[i] == '1';
}

int CharsetCodeOfName(const QByteArray &name) {
    struct Entry {
        const char *name;
        int code;
    };
    static constexpr std::array<Entry, 15> kCharsets = {{{"Default", 1},
                                                         {"Western", 0},
                                                         {"Japanese", 128},
                                                         {"Korean (Wansung)", 129},
                                                         {"Korean (Johab)", 130},
                                                         {"Simplified Chinese", 134},
                                                         {"Traditional Chinese", 136},
                                                         {"Greek", 161},
                                                         {"Turkish", 162},
                                                         {"Vietnamese", 163},
                                                         {"Hebrew", 177},
                                                         {"Arabic", 178},
                                                         {"Baltic", 186},
                                                         {"Cyrillic", 204},
                                                         {"Thai", 222}}};
    for (const Entry &e : kCharsets)
        if (name == e.name)
            return e.code;
    // Not 0, because that is the code of "Western".
    return -1;
}

// An unknown name leaves the caller's code untouched, so a default set beforehand survives.
void CharsetFromName(const QByteArray &name, int &charsetCode) {
    const int code = CharsetCodeOfName(name);
    if (code >= 0)
        charsetCode = code;
}

// Any code outside 1 to 5 gives the same style as 3, so a skin with an unknown value still gets a
// valid one.
TSKUIStyle SkinStyleFromByte(int code) {
    switch (code) {
    case 1:
        return TSKUIStyle::WinXP;
    case 2:
        return TSKUIStyle::MacOS;
    case 3:
        return TSKUIStyle::DeepBlue;
    case 4:
        return TSKUIStyle::BlueGlass;
    case 5:
        return TSKUIStyle::Protein;
    default:
        return TSKUIStyle::DeepBlue;
    }
}
