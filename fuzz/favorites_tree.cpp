// "Favorites\tree.dat" from disk: any bytes give folders whose levels step down from 0 by at
// most one, and the folders read back the same once written.
#include "core/wire/FavoritesTree.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const TFolderTree tree = ParseFolderTree(bytes);
    int previous = -1;
    for (const TFolderLine &f : tree.Folders) {
        if (f.Level < 0 || f.Level > previous + 1)
            std::abort();
        previous = f.Level;
    }
    // What is read holds no line break and no name beginning with a blank or a tab, so it
    // comes back as it is once written.
    const TFolderTree again = ParseFolderTree(BuildFolderTree(tree.Folders));
    if (again.Invalid || again.Folders != tree.Folders)
        std::abort();
    return 0;
}
