#include "core/wire/FileWrite.h"

#include <QSaveFile>
#include <QtDebug>

bool WriteFileBytes(const QString &path, const QByteArray &bytes) {
    QSaveFile out(path);
    // Unbuffered, so that a short write (a full disk, the file size limit) shows in write's
    // count: a buffered one is flushed by commit, which takes a short flush for success and
    // puts the cut file in place.
    if (out.open(QIODevice::WriteOnly | QIODevice::Unbuffered) &&
        out.write(bytes) == bytes.size() && out.commit())
        return true;
    qWarning("could not write %s: %s", qPrintable(path), qPrintable(out.errorString()));
    return false;
}
