// The desktop roads of the hot keys and the capture against a real X server (scripts/test.sh runs
// these under Xvfb with the xcb platform; without one they are skipped): xdotool's Ctrl+F12
// reaches the lobby window while another program's window has the focus, and a window of known
// content away from the screen's origin is captured at the capture rule's offsets.
#include "tests/support/DispatchFakes.h"
#include "tests/support/Timeout.h"

#include "COMPONENTS/SKIN/SKEdit.h"
#include "platform/hotkey/HotKeys.h"
#include "platform/screencap/ScreenCapture.h"
#include "platform/vcl/Dialogs.h"
#include "windows/Favorites.h"
#include "windows/Main.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

using namespace fakes;

namespace {

bool OnX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

#define SKIP_WITHOUT_X11()                                                                         \
    do {                                                                                           \
        if (!OnX11())                                                                              \
            GTEST_SKIP() << "needs an X display (scripts/test.sh runs it under Xvfb)";             \
        if (QStandardPaths::findExecutable("xdotool").isEmpty())                                   \
            GTEST_SKIP() << "needs xdotool";                                                       \
    } while (false)

// xdotool's answer (its first line); none when it failed.
std::optional<QString> Xdotool(const QStringList &arguments) {
    QProcess p;
    p.start("xdotool", arguments);
    if (!p.waitForFinished(kTimeout) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::nullopt;
    return QString::fromLocal8Bit(p.readAllStandardOutput()).section('\n', 0, 0).trimmed();
}

std::optional<screencap::TFrontWindow> Front() { return screencap::CurrentScreen().FrontWindow(); }

// A window whose left half is red and right half blue.
class KnownWindow : public QWidget {
public:
    KnownWindow() { setWindowFlag(Qt::FramelessWindowHint); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.fillRect(0, 0, width() / 2, height(), Qt::red);
        p.fillRect(width() / 2, 0, width() - width() / 2, height(), Qt::blue);
    }
};

class X11DesktopTest : public DataModuleFixture {
protected:
    void TearDown() override {
        if (other.state() != QProcess::NotRunning) {
            other.kill();
            other.waitForFinished(kTimeout);
        }
        delete qobject_cast<TFavoritesForm *>(Windows().Find(FormNames::FavoritesForm));
        DataModuleFixture::TearDown();
    }
    QProcess other;
    vcl::ScriptedDialogs dialogs;
};

TEST_F(X11DesktopTest, CtrlF12FromXdotoolReachesTheLobbyWindowWhileAnotherProgramHasTheFocus) {
    SKIP_WITHOUT_X11();
    dm->WindowMakers[FormNames::FavoritesForm] = [] { return new TFavoritesForm; };
    dm->OwnName = "alice";
    auto *lobby = new TMainForm;
    lobby->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(lobby));

    // Another program's window, given the keyboard.
    other.start("xmessage", {"-geometry", "320x120+300+200", "-title", "Other Program",
                             "another program's window"});
    ASSERT_TRUE(other.waitForStarted(kTimeout));
    QString id;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            id = Xdotool({"search", "--onlyvisible", "--name", "Other Program"}).value_or("");
            return !id.isEmpty();
        },
        kTimeout));
    ASSERT_TRUE(Xdotool({"windowfocus", "--sync", id}));
    std::optional<screencap::TFrontWindow> front;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            front = Front();
            return front && front->Title == "Other Program";
        },
        kTimeout));
    // The client area as asked for, inside the window's border of 1 (the toolkit's).
    EXPECT_EQ(front->Client, QSize(320, 120));
    EXPECT_EQ(front->Window, QRect(300, 200, 322, 122));
    EXPECT_FALSE(lobby->isActiveWindow());

    ASSERT_TRUE(Xdotool({"key", "ctrl+F12"}));
    TFavoritesForm *favorites = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            favorites = qobject_cast<TFavoritesForm *>(Windows().Find(FormNames::FavoritesForm));
            return favorites && favorites->isVisible();
        },
        kTimeout));
    EXPECT_TRUE(favorites->AddingMode());
    EXPECT_EQ(favorites->Edit1->text(), "Other Program");
    // The rule's bitmap reaches from the screen's origin to the window's right and bottom edges;
    // the picture is a quarter of it.
    const QRect &w = front->Window;
    EXPECT_EQ(favorites->Picture().size(),
              QSize((w.x() + w.width() + 3) / 4, (w.y() + w.height() + 3) / 4));
    delete lobby;
}

// Another X client that holds Ctrl+F12 on the root window while it lives.
class KeyHolder {
public:
    KeyHolder() {
        FConnection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(FConnection))
            return;
        FRoot = xcb_setup_roots_iterator(xcb_get_setup(FConnection)).data->root;
        xcb_generic_error_t *error = xcb_request_check(
            FConnection, xcb_grab_key_checked(FConnection, 1, FRoot, XCB_MOD_MASK_CONTROL,
                                              F12Code(), XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        Holding = !error;
        std::free(error);
    }
    ~KeyHolder() { xcb_disconnect(FConnection); }
    // Whether a press of the key reached this client.
    bool GotPress() {
        while (xcb_generic_event_t *event = xcb_poll_for_event(FConnection)) {
            const bool press = (event->response_type & 0x7F) == XCB_KEY_PRESS;
            std::free(event);
            if (press)
                return true;
        }
        return false;
    }
    bool Holding = false;

private:
    xcb_keycode_t F12Code() {
        const xcb_setup_t *setup = xcb_get_setup(FConnection);
        auto *reply = xcb_get_keyboard_mapping_reply(
            FConnection,
            xcb_get_keyboard_mapping(FConnection, setup->min_keycode,
                                     uint8_t(setup->max_keycode - setup->min_keycode + 1)),
            nullptr);
        xcb_keycode_t code = 0;
        if (reply) {
            const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(reply);
            const int n = xcb_get_keyboard_mapping_keysyms_length(reply);
            for (int i = 0; i < n && !code; ++i)
                if (syms[i] == 0xFFC9) // F12
                    code = xcb_keycode_t(setup->min_keycode + i / reply->keysyms_per_keycode);
            std::free(reply);
        }
        return code;
    }
    xcb_connection_t *FConnection = nullptr;
    xcb_window_t FRoot = 0;
};

TEST_F(X11DesktopTest, AKeyAnotherProgramHoldsIsIgnoredAndCanBeHadOnceItLetsGo) {
    SKIP_WITHOUT_X11();
    dm->WindowMakers[FormNames::FavoritesForm] = [] { return new TFavoritesForm; };
    const hotkey::THotKey ctrlF12{Qt::ControlModifier, Qt::Key_F12};
    auto holder = std::make_unique<KeyHolder>();
    ASSERT_TRUE(holder->Holding);
    auto *lobby = new TMainForm;
    lobby->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(lobby));
    // The lobby window lives without the key: the press goes to the program that holds it.
    ASSERT_TRUE(Xdotool({"key", "ctrl+F12"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return holder->GotPress(); }, kTimeout));
    QCoreApplication::processEvents();
    EXPECT_FALSE(Windows().Find(FormNames::FavoritesForm));
    delete lobby;
    // Once the other program lets go, the key can be had: the refused grab left nothing behind.
    holder.reset();
    QObject owner;
    bool pressed = false;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return hotkey::CurrentHotKeys().Register(&owner, 1, ctrlF12, [&] { pressed = true; });
        },
        kTimeout));
    ASSERT_TRUE(Xdotool({"key", "ctrl+F12"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return pressed; }, kTimeout));
}

TEST_F(X11DesktopTest, TheWindowInFrontIsCapturedAtTheCaptureRulesOffsets) {
    SKIP_WITHOUT_X11();
    KnownWindow w;
    w.setWindowTitle("Known Content");
    w.setGeometry(100, 60, 200, 100);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.activateWindow();
    std::optional<screencap::TFrontWindow> front;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            front = Front();
            return front && front->Title == "Known Content";
        },
        kTimeout));
    EXPECT_EQ(front->Window, QRect(100, 60, 200, 100));
    EXPECT_EQ(front->Client, QSize(200, 100));
    w.repaint();
    QCoreApplication::processEvents();

    const QImage shot = favorites::CaptureWindow(*front, screencap::CurrentScreen());
    // dx = (200 - 300) / 2 = -50, dy = 100 - 160 + 50 = -10: window pixel (x, y) at (x - 50,
    // y - 10) of a 300 by 160 bitmap, black where nothing was copied.
    ASSERT_EQ(shot.size(), QSize(300, 160));
    struct Probe {
        QPoint at;
        QColor colour;
    };
    for (const Probe &p :
         {Probe{{20, 20}, Qt::red}, Probe{{45, 85}, Qt::red}, Probe{{55, 20}, Qt::blue},
          Probe{{149, 89}, Qt::blue}, Probe{{155, 20}, Qt::black}, Probe{{20, 95}, Qt::black}})
        EXPECT_EQ(shot.pixelColor(p.at), p.colour) << p.at.x() << "," << p.at.y();
    EXPECT_EQ(favorites::QuarterPicture(shot).size(), QSize(75, 40));
}

// A window manager's word on the screen: the active window, and the frame it put around it.
class WindowManagerStandIn {
public:
    WindowManagerStandIn() : FConnection(xcb_connect(nullptr, nullptr)) {
        FRoot = xcb_setup_roots_iterator(xcb_get_setup(FConnection)).data->root;
    }
    ~WindowManagerStandIn() {
        xcb_delete_property(FConnection, FRoot, Atom("_NET_ACTIVE_WINDOW"));
        Sync();
        xcb_disconnect(FConnection);
    }
    void Activate(xcb_window_t window, const uint32_t (&frame)[4]) {
        xcb_change_property(FConnection, XCB_PROP_MODE_REPLACE, window, Atom("_NET_FRAME_EXTENTS"),
                            XCB_ATOM_CARDINAL, 32, 4, frame);
        xcb_change_property(FConnection, XCB_PROP_MODE_REPLACE, FRoot, Atom("_NET_ACTIVE_WINDOW"),
                            XCB_ATOM_WINDOW, 32, 1, &window);
        Sync();
    }

private:
    // Waits until the server has done what was asked.
    void Sync() {
        std::free(
            xcb_get_input_focus_reply(FConnection, xcb_get_input_focus(FConnection), nullptr));
    }
    xcb_atom_t Atom(const char *name) {
        auto *reply = xcb_intern_atom_reply(
            FConnection, xcb_intern_atom(FConnection, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return atom;
    }
    xcb_connection_t *FConnection;
    xcb_window_t FRoot = 0;
};

TEST_F(X11DesktopTest, TheWindowManagersActiveWindowIsInFrontWithItsFrame) {
    SKIP_WITHOUT_X11();
    KnownWindow focused, active;
    focused.setWindowTitle("Has The Focus");
    focused.setGeometry(400, 400, 100, 50);
    active.setWindowTitle("Active Window");
    active.setGeometry(40, 30, 200, 100);
    for (KnownWindow *w : {&active, &focused}) {
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    }
    focused.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto front = Front();
            return front && front->Title == "Has The Focus";
        },
        kTimeout));
    WindowManagerStandIn manager;
    manager.Activate(xcb_window_t(active.winId()), {5, 5, 25, 5});
    const auto front = Front();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->Title, "Active Window");
    EXPECT_EQ(front->Client, QSize(200, 100));
    EXPECT_EQ(front->Window, QRect(35, 5, 210, 130)) << "the frame is part of the window";
}

// A desktop without a window manager: no active window, the focus on the root. Another program's
// window, mapped last, is the one in front, and the favorites' capture takes it.
TEST_F(X11DesktopTest, WithoutAWindowManagerTheTopmostViewableWindowIsInFront) {
    SKIP_WITHOUT_X11();
    {
        xcb_connection_t *c = xcb_connect(nullptr, nullptr);
        ASSERT_FALSE(xcb_connection_has_error(c));
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        auto *atom =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 18, "_NET_ACTIVE_WINDOW"), nullptr);
        if (atom)
            xcb_delete_property(c, root, atom->atom);
        std::free(atom);
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT,
                            XCB_CURRENT_TIME);
        auto *focus = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
        ASSERT_TRUE(focus);
        EXPECT_EQ(focus->focus, xcb_window_t(XCB_INPUT_FOCUS_POINTER_ROOT));
        std::free(focus);
        xcb_disconnect(c);
    }
    other.start("xmessage", {"-geometry", "240x90+150+120", "-title", "Bare Desktop",
                             "a desktop without a window manager"});
    ASSERT_TRUE(other.waitForStarted(kTimeout));
    std::optional<screencap::TFrontWindow> front;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            front = Front();
            return front && front->Title == "Bare Desktop";
        },
        kTimeout));
    EXPECT_EQ(front->Client, QSize(240, 90));
    EXPECT_EQ(front->Window, QRect(150, 120, 242, 92));

    auto *favorites = new TFavoritesForm; // freed by TearDown
    favorites->CaptureBrowserPage();
    EXPECT_EQ(favorites->Edit1->text(), "Bare Desktop");
    const QRect &w = front->Window;
    EXPECT_EQ(favorites->Picture().size(),
              QSize((w.x() + w.width() + 3) / 4, (w.y() + w.height() + 3) / 4));
}

} // namespace
