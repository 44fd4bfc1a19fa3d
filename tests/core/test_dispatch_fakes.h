// Stand-ins for the windows the dispatcher drives, registered under their component names, and
// a fixture with a data module under a private data root.
#pragma once

#include "core/Data.h"
#include "core/DataDispatch.h"
#include "core/DataWindows.h"
#include "core/pub.h"
#include "platform/vcl/Codec.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/UrlOpener.h"

#include <QApplication>
#include <QComboBox>
#include <QMap>
#include <QPointer>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

namespace fakes {

// Lets dispatcher tests run without the real windows: the fakes write down the calls they get in
// plain public members, which a test then reads. The fixture builds a data module in a temporary
// folder and replaces its two window makers, so each window the module asks for is a fake that the
// fixture also tracks. Control runs back as well, because a logon window's first show calls the
// module through the global DM. That is why DM is set before a window can be made and the windows
// are deleted before the module.
class LogonWindow : public QWidget, public ILogonWindow {
public:
    LogonWindow() {
        setObjectName(FormNames::FirstForm);
        // Closing the window deletes it, so whoever keeps it across a close needs a QPointer.
        setAttribute(Qt::WA_DeleteOnClose);
    }
    void SetStatusText(const QString &text) override { statuses << text; }
    void ConnectionUp() override { ++connectionUps; }
    void AddLobby(const QString &name) override {
        // The hook runs before the name is stored, so it sees the list without it. It also runs
        // for a repeated name, which the list takes only once.
        if (onAddLobby)
            onAddLobby(name);
        if (!lobbies.contains(name))
            lobbies << name;
    }
    bool SavePasswordChecked() const override { return savePassword; }

    QStringList statuses;
    QStringList lobbies;
    int connectionUps = 0;
    bool savePassword = true;
    std::function<void(const QString &)> onAddLobby;

protected:
    // Its first show connects, as the logon window's does.
    void showEvent(QShowEvent *) override {
        // The flag drops before the connect call, so a show event raised during that call, or a
        // later one, does not connect again. A first show without a module uses the flag up too.
        if (std::exchange(firstShow, false) && DM)
            DM->ConnectMainClient();
    }

private:
    bool firstShow = true;
};

class MainWindow : public QWidget, public IMainWindow {
public:
    MainWindow() {
        setObjectName(FormNames::MainForm);
        setAttribute(Qt::WA_DeleteOnClose);
        group = new QComboBox(this);
        group->setObjectName("GroupBox");
    }
    void SetMenuVisible(const QByteArray &menu, bool visible) override { menus[menu] = visible; }
    // A menu that was not set yet counts as hidden, since value() gives false for a missing key.
    bool MenuVisible(const QByteArray &menu) const override { return menus.value(menu); }
    void SetFrameCaption(const QString &caption) override { frameCaption = caption; }
    void AddUser(const QByteArray &name, const QByteArray &type, const QByteArray &box) override {
        // One text for each call, such as "ann/1/G", so a test can compare order and arguments in
        // one go.
        added << (name + "/" + type + "/" + box);
    }
    void RenameUser(const QByteArray &o, const QByteArray &n) override { renamed << (o + ">" + n); }
    void RepaintUserList() override { ++repaints; }
    void ClearRooms() override { ++roomClears; }

    QComboBox *group;
    QMap<QByteArray, bool> menus;
    QString frameCaption;
    QList<QByteArray> added;
    QList<QByteArray> renamed;
    int repaints = 0;
    int roomClears = 0;
};

class UrlRecorder : public vcl::UrlOpener {
public:
    // It registers a pointer to itself, so the destructor must take that pointer back before the
    // object is gone.
    UrlRecorder() { vcl::InstallUrlOpener(this); }
    ~UrlRecorder() override { vcl::InstallUrlOpener(nullptr); }
    bool Open(const QUrl &url) override {
        opened << url.toString();
        return true;
    }
    QStringList opened;
};

// A data module under a private data root, with the window makers pointing at the fakes.
class DataModuleFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        // The folder is set before the module exists, so that its creation already works in the
        // private root. BeforeCreate sits between the two: a derived fixture can put files there,
        // but dm is still null.
        SetProgramFolder(root.path());
        BeforeCreate();
        dm = std::make_unique<TDM>();
        DM = dm.get();
        dm->DataModuleCreate();
        dm->CreateLogonWindow = [this] {
            auto *w = new LogonWindow;
            // The list holds guarded pointers, which turn null when a window deletes itself on
            // close.
            logons.append(w);
            return w;
        };
        dm->CreateMainWindow = [this] {
            main = new MainWindow;
            return main;
        };
    }
    void TearDown() override {
        // Deleting a window deletes its pop-ups, which are top-level widgets too.
        QList<QPointer<QWidget>> windows;
        // The windows are collected first and deleted afterwards, as deleting changes the list of
        // top-level widgets. Entries that die along with another window become null, which delete
        // accepts.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (dynamic_cast<ILogonWindow *>(w) || dynamic_cast<IMainWindow *>(w))
                windows.append(w);
        qDeleteAll(windows);
        // The global is cleared first, so that it does not point at a module being destroyed.
        DM = nullptr;
        dm.reset();
    }
    virtual void BeforeCreate() {}

    // Null before the first logon window, and also when the latest one has been deleted, even if
    // an older one is alive.
    LogonWindow *Logon() const { return logons.isEmpty() ? nullptr : logons.last().data(); }

    // Declared before dm and so destroyed after it: the folder outlasts the module.
    QTemporaryDir root;
    std::unique_ptr<TDM> dm;
    QList<QPointer<LogonWindow>> logons;
    QPointer<MainWindow> main;
    UrlRecorder urls;
};

inline QString Ansi(const QByteArray &b) { return vcl::FromAnsi(b); }

} // namespace fakes
