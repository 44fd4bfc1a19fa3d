// The program as a window test finds it: a fresh program folder, dialogs answered by script, the
// data module made and created on the folder and the resource form set up. The folder exists
// from construction (files of an earlier run can be put there before Start()); the destructor
// clears the globals before the data module goes.
#pragma once

#include "core/client/Data.h"
#include "core/client/pub.h"
#include "core/ui/Res.h"
#include "platform/vcl/Dialogs.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>

class TestDataModule {
public:
    enum class Resources { With, Without };

    TestDataModule() = default;
    TestDataModule(const TestDataModule &) = delete;
    TestDataModule &operator=(const TestDataModule &) = delete;
    ~TestDataModule() {
        if (res && ResForm == &*res)
            ResForm = nullptr;
        if (DM == dm.get())
            DM = nullptr;
    }

    // Starts the program on the folder as "ownName" of "userType" (left empty when not given);
    // false when the folder could not be made.
    [[nodiscard]] bool Start(const QByteArray &ownName = {}, const QByteArray &userType = {},
                             Resources resources = Resources::With) {
        if (!root.isValid())
            return false;
        SetProgramFolder(root.path());
        dialogs.emplace();
        dm = std::make_unique<TDM>();
        DM = dm.get();
        dm->DataModuleCreate();
        if (resources == Resources::With) {
            res.emplace();
            ResForm = &*res;
        }
        if (!ownName.isEmpty())
            dm->OwnName = ownName;
        if (!userType.isEmpty())
            dm->UserType = userType;
        return true;
    }

    // Ends the program as the destructor does, for a fixture whose other members must go after.
    void Stop() {
        if (res && ResForm == &*res)
            ResForm = nullptr;
        if (DM == dm.get())
            DM = nullptr;
        dm.reset();
    }

    QString Path() const { return root.path(); }
    QString FilePath(const QString &name) const { return root.filePath(name); }

    QTemporaryDir root;
    std::optional<vcl::ScriptedDialogs> dialogs;
    std::unique_ptr<TDM> dm;
    std::optional<TResForm> res;
};
