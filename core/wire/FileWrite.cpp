#include "core/wire/FileWrite.h"

#include <QSaveFile>
#include <QtDebug>

bool WriteFileBytes(const QString &path, const QByteArray &bytes) {
    QSaveFile out(path);
    if (out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit())
        return true;
    qWarning("could not write %s: %s", qPrintable(path), qPrintable(out.errorString()));
    return false;
}
