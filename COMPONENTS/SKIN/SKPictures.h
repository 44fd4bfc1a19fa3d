// The skin pictures: drawn here in code, once, at the sizes and in the 8-bit forms that the
// style source and the controls expect.
#pragma once

#include <QByteArray>
#include <QImage>

// The picture of that resource name; a null picture for a name the program has no picture for.
QImage SKPicture(const QByteArray &name);
