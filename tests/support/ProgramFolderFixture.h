// A program folder of its own for tests of what the data module reads and writes there:
// Start() makes a fresh data module on the folder, as a start of the program does (again after
// an earlier Start(), as a restart).
#pragma once

#include "core/client/Data.h"
#include "core/client/pub.h"

#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

class ProgramFolderFixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(root.isValid()); }
    void TearDown() override {
        DM = nullptr;
        dm.reset();
    }
    QString Path(const QString &name) const { return root.path() + "/" + name; }
    void Start() {
        DM = nullptr;
        dm.reset();
        SetProgramFolder(root.path());
        dm = std::make_unique<TDM>();
        DM = dm.get();
        dm->DataModuleCreate();
    }

    QTemporaryDir root;
    std::unique_ptr<TDM> dm;
};
