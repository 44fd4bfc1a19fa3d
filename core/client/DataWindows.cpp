/*
 * Makes window names from one counter shared by every prefix, and turns a registered name into its
 * window through the row's FormName.
 */
#include "core/client/DataWindows.h"

#include "platform/vcl/Codec.h"

QByteArray NewWindowName(const char *prefix) {
    static quint64 counter = 0;
    return QByteArray(prefix) + QByteArray::number(++counter);
}

QObject *RegisteredForm(MemTable &registry, const QByteArray &name) {
    // The row keeps the name cut to its field's width.
    const FieldDef *field = registry.Field("Name");
    // With a width of 16, a 20-byte name is looked up by its first 16 bytes; without a width it
    // stays whole.
    const qsizetype width = field && field->size > 0 ? field->size : name.size();
    if (!registry.Locate("Name", name.left(width)))
        return nullptr;
    return Windows().Find(vcl::FromAnsi(registry.AsString("FormName")));
}
