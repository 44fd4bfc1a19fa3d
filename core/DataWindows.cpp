/*
 * Numbers new window names from one counter shared by all prefixes, and finds a registered
 * window's form through a table.
 */
#include "core/DataWindows.h"

#include "platform/vcl/Codec.h"

QByteArray NewWindowName(const char *prefix) {
    static quint64 counter = 0;
    return QByteArray(prefix) + QByteArray::number(++counter);
}

QWidget *RegisteredForm(MemTable &registry, const QByteArray &name) {
    if (!registry.Locate("Name", name))
        return nullptr;
    return vcl::FindForm(vcl::FromAnsi(registry.AsString("FormName")));
}
