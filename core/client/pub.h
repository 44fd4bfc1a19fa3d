// Utility routines shared by the windows: paths and file names under the program folder, number
// and text conversions, the option file, the restriction flags, text filters and checks.
// Texts are 8-bit byte strings.
#pragma once

#include "COMPONENTS/SKIN/SKThemes.h"
#include "core/wire/FileWrite.h"
#include "core/wire/pubEnvelope.h" // the unit's wire routines: frame, envelope, command text

#include <QByteArray>
#include <QString>

class MemTable;

// ---- Program folder and the names the program builds under it ----

// The data root, with a trailing "/". Set once at start-up.
QString ProgramFolder();
void SetProgramFolder(const QString &folder);
// The first of the candidates that is a folder the program can write into (made when missing),
// else the last candidate. Used with the executable's folder, then the user's data folder.
QString ChooseProgramFolder(const QStringList &candidates);
// A name the program builds ("Data\\opt.dat", "data/font.dat") as a path under the program
// folder: "\" is a separator and every existing component is matched without regard to case.
QString ProgramPath(const QString &name);
// The same resolution under any folder.
QString ResolveUnder(const QString &folder, const QString &name);

// ---- Paths, files and waiting ----

// The text after the last backslash or slash; the whole text when it has neither.
QByteArray FileNameOnly(const QByteArray &path);
QString FileNameOnly(const QString &path);
// "..." and the last 22 characters of a path longer than 32 characters.
QString ShortenPath(const QString &path);
// Copies the whole source over the target when both names are given and the source exists.
// False when the target could not be written (WriteFileBytes warned).
[[nodiscard]] bool CopyFileBytes(const QString &source, const QString &target);
// Waits while window messages, socket events and timers go on being handled.
void WaitMs(int milliseconds);
// Replaces line `index` of "Data\\opt.dat" (the file is written back in any case); a missing
// file is made with `index` empty lines followed by the text. False when the file could not be
// read or written (the file is left as it was).
[[nodiscard]] bool SetOptLine(int index, const QByteArray &text);
// The error box that tells the user a program file they changed could not be written.
void ShowWriteFailure(const QString &fileName);

// Lines of a settings text (CR LF, LF or CR end a line) and back (each line ends with CR LF).
QList<QByteArray> SplitLines(const QByteArray &text);
QByteArray JoinLines(const QList<QByteArray> &lines);

// ---- Numbers, dates and sizes ----

// The value of a text of 1 to 9 digits "0".."9"; any other text gives 0.
int SafeStrToInt(const QByteArray &text);
QByteArray FormatByteSize(qint64 bytes);
// Whether a size text (FormatByteSize, written by the sender's locale) describes the size: the
// same text, whatever the decimal separator.
bool SizeTextMatches(qint64 bytes, const QByteArray &sizeText);
int DayOfDateText(const QByteArray &yyyymmdd);
int MonthOfDateText(const QByteArray &yyyymmdd);
int YearIndexOfDateText(const QByteArray &yyyymmdd);

// ---- Text filters and checks ----

QByteArray StripMarkers(const QByteArray &text);
QByteArray CheckEmail(const QByteArray &text);
QByteArray NormalizeUrl(const QByteArray &text);
QByteArray KeepLinksAndImages(const QByteArray &text);

// ---- Data module lookups and settings (the caller passes the table or the state) ----

// Over a table of the country table's layout (fields N and Name, as DM->CountryTable).
QByteArray CountryNameFromCode(const MemTable &countries, const QByteArray &code);
QByteArray CountryCodeFromName(const MemTable &countries, const QByteArray &name);
// Sets the four flags (no write, no video, no voice, no media; DM->RedDotFlags) from a text of
// four or more characters; a shorter text leaves them unchanged.
void SetRedDotFlags(const QByteArray &flags, bool (&redDotFlags)[4]);
// The charset code for a name of the font dialog's list, or -1 for a name not in it.
int CharsetCodeOfName(const QByteArray &name);
// Sets the charset code (DM->CharsetCode) for a name of the list; another name leaves it.
void CharsetFromName(const QByteArray &name, int &charsetCode);
TSKUIStyle SkinStyleFromByte(int code);
