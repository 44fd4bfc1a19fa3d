/*
 * Holds the data and services the windows share: in-memory tables, the tray icon and its menu, the
 * room pictures, the server settings and the skin library. The constructor only builds these
 * objects with built-in defaults; DataModuleCreate then reads the files in the program folder over
 * them and shows the tray icon, so it has to run after construction. Windows are looked up by form
 * name at the moment of use and may be absent. Closing the program and returning to the logon
 * window both go through timers, so that work starts from the event loop and not inside the
 * caller.
 */
#include "core/Data.h"

#include "COMPONENTS/SKIN/SKLib.h"
#include "core/DataIcons.h"
#include "core/Res.h"
#include "core/TableFile.h"
#include "core/pub.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Codec.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QSaveFile>
#include <QSystemTrayIcon>
#include <QTimer>

#include <exception>

TDM *DM = nullptr;

namespace {

// Runs one step of a timer's handler; what the step raises ends there instead of crossing the
// event loop.
template <class F> void TimerStep(const char *step, F &&call) {
    // The step name appears only in the warning. The caller is not told about a failure, so
    // whatever follows a step must be able to run without its result.
    try {
        call();
    } catch (const std::exception &e) {
        qWarning("data module: %s failed: %s", step, e.what());
    } catch (...) {
        qWarning("data module: %s failed", step);
    }
}

// The owner becomes the QObject parent and deletes the table, so the pointers kept in the module
// need no delete of their own.
MemTable *Table(QObject *owner, const char *name, QList<FieldDef> design) {
    auto *t = new MemTable(std::move(design), owner);
    t->setObjectName(name);
    return t;
}

constexpr FieldKind T = FieldKind::Text;
constexpr FieldKind I = FieldKind::Integer;
constexpr FieldKind B = FieldKind::Bytes;

// The built-in room pictures and tray icon: drawings of our own.
QImage RoomPicture(bool locked) {
    // Pictures are 60 by 50 pixels, the size LoadRoomPictures also demands of files. A new QImage
    // has undefined content, hence the fill before painting.
    QImage img(60, 50, QImage::Format_RGB32);
    img.fill(QColor(236, 240, 248));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 80, 130), 2));
    p.setBrush(QColor(120, 150, 210));
    p.drawRoundedRect(QRectF(6, 8, 48, 30), 6, 6);
    // The brush returns to the background colour, so the three dots look like holes in the bubble.
    // They sit at x = 18, 30 and 42.
    p.setBrush(QColor(236, 240, 248));
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QPointF(18 + i * 12, 23), 3, 3);
    if (locked) {
        p.setPen(QPen(QColor(90, 60, 10), 2));
        p.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, so 180 * 16 is the upper half circle.
        // The arc's box is centred at y = 25 + 7 = 32, exactly where the body of the lock starts,
        // so the two parts meet.
        p.drawArc(QRectF(39, 25, 12, 14), 0, 180 * 16);
        p.setBrush(QColor(230, 180, 40));
        p.drawRect(QRectF(37, 32, 16, 12));
    }
    return img;
}

QIcon DefaultTrayIcon() {
    QPixmap pm(32, 32);
    // A new pixmap is uninitialised too; the transparent fill keeps the area around the bubble
    // see-through in the tray.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(30, 60, 120), 2));
    p.setBrush(QColor(70, 130, 220));
    p.drawRoundedRect(QRectF(3, 4, 26, 18), 5, 5);
    p.drawPolygon(QPolygonF({QPointF(9, 21), QPointF(9, 29), QPointF(16, 21)}));
    p.setPen(QPen(Qt::white, 2.5));
    p.drawLine(QPointF(10, 10), QPointF(22, 10));
    p.drawLine(QPointF(16, 10), QPointF(16, 18));
    return QIcon(pm);
}

// Accepts a null form and answers null, so the result of FindForm can be passed in unchecked;
// callers test only the box.
QComboBox *Box(QWidget *form, const char *name) {
    return form ? form->findChild<QComboBox *>(name) : nullptr;
}

} // namespace

// Reads no files: the tables start empty, and the pictures and skin values set here are what
// remains when a file is missing or unusable.
TDM::TDM(QObject *parent) : QObject(parent) {
    setObjectName("DM");
    AUserTable = Table(this, "AUserTable",
                       {{"Name", T, 16},
                        {"Country", T, 3},
                        {"Status", T, 10},
                        {"Sex", T, 1},
                        {"Age", T, 2},
                        {"nicon", T, 30},
                        {"ncolor", I},
                        {"Typ", T, 1},
                        {"IP", T, 20},
                        {"boxcolor", I}});
    CountryTable = Table(this, "CountryTable", {{"N", T, 4}, {"Name", T, 24}});
    AccountTable = Table(this, "AccountTable", AccountTableDesign());
    MsgFormTable =
        Table(this, "MsgFormTable", {{"FormName", T, 20}, {"Name", T, 16}, {"Flash", T, 1}});
    ChatFormTable =
        Table(this, "ChatFormTable", {{"FormName", T, 20}, {"Name", T, 32}, {"Flash", T, 1}});
    InfoTable = Table(this, "InfoTable", {{"Info", T, 255}});
    IconsTable = Table(this, "IconsTable", {{"iname", T, 30}, {"bicon", B}});
    FileTable =
        Table(this, "FileTable",
              {{"FromName", T, 16}, {"FileName", T, 32}, {"DTime", T, 24}, {"FSize", T, 30}});
    IgnoreTable = Table(this, "IgnoreTable", {{"Name", T, 30}});
    RIconsTable = Table(this, "RIconsTable", {{"iname", T, 30}, {"listID", I}});
    BuddyTable = Table(this, "BuddyTable", {{"Name", T, 30}, {"Status", T, 8}});
    LobbyTable = Table(this, "LobbyTable", {{"Name", T, 32}, {"hp", T, 1}});
    PITable = Table(this, "PITable", {{"iname", T, 30}, {"bicon", B}});
    OULTable =
        Table(this, "OULTable", {{"Name", T, 32}, {"Typ", T, 1}, {"IP", T, 20}, {"Email", T, 255}});
    connect(FileTable, &MemTable::DataChanged, this, &TDM::FileSourceDataChange);

    // Both timers are created stopped. A QTimer repeats by default, so their handlers stop them
    // first, which makes every start lead to one run.
    WaitTimer = new QTimer(this);
    WaitTimer->setObjectName("WaitTimer");
    WaitTimer->setInterval(2000);
    WaitTimer->setTimerType(Qt::PreciseTimer);
    connect(WaitTimer, &QTimer::timeout, this, &TDM::WaitTimerTimer);
    CloseTimer = new QTimer(this);
    CloseTimer->setObjectName("CloseTimer");
    CloseTimer->setInterval(500);
    CloseTimer->setTimerType(Qt::PreciseTimer);
    connect(CloseTimer, &QTimer::timeout, this, &TDM::CloseTimerTimer);

    MainPopup = new QMenu();
    MainPopup->setObjectName("MainPopup");
    Show1 = MainPopup->addAction("Show");
    Show1->setObjectName("Show1");
    Hide1 = MainPopup->addAction("Hide");
    Hide1->setObjectName("Hide1");
    Close1 = MainPopup->addAction("Close");
    Close1->setObjectName("Close1");
    connect(Show1, &QAction::triggered, this, &TDM::Show1Click);
    connect(Hide1, &QAction::triggered, this, &TDM::Hide1Click);
    connect(Close1, &QAction::triggered, this, &TDM::Close1Click);

    TrayIcon = new QSystemTrayIcon(this);
    TrayIcon->setObjectName("TrayIcon");
    TrayIcon->setIcon(DefaultTrayIcon());
    TrayIcon->setContextMenu(MainPopup);
    connect(TrayIcon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // Only a plain click counts. Other activation reasons are ignored here, and the
                // context menu is handled by the tray icon itself.
                if (reason == QSystemTrayIcon::Trigger)
                    TrayIconClick();
            });

    // Index 0 is the open room and index 1 the locked one; LoadRoomPictures replaces them by the
    // same indexes.
    RoomImages = {RoomPicture(false), RoomPicture(true)};

    SLib = new TSKLib(this);
    SLib->setObjectName("SLib");
    SLib->SetMBStyle(TSKUIStyle::Protein);
    SLib->SetMTStyle(TSKUIStyle::DeepBlue);
    SLib->SetTitleColor(clSilver);
    SLib->SetButtonColor(clSilver);
}

TDM::~TDM() {
    DataModuleDestroy();
    delete MainPopup; // a menu has no parent widget
    // Clears the global pointer only if it points to this object, so destroying a second module
    // leaves the first one reachable.
    if (DM == this)
        DM = nullptr;
}

// Brings the module to its starting state in a fixed order. The folders are made before the server
// settings, options and tables are handled, because files may be written there during this call.
void TDM::DataModuleCreate() {
    // 1. The tray icon's picture.
    const QString iconFile = ProgramPath("Data\\rdvk.ico");
    // Without the file, the icon drawn in the constructor stays.
    if (QFileInfo(iconFile).isFile()) {
        const QIcon icon(iconFile);
        if (!icon.isNull())
            TrayIcon->setIcon(icon);
    }
    // 2. The room pictures.
    LoadRoomPictures();
    // 3. Chat font; the chat colours come from "Data\chcol.dat" once the settings files are read
    //    (not read yet: the built-in colours stand).
    ChatFontName = "Tahoma";
    // 4. Bad words and restriction flags.
    BadWords.clear();
    for (bool &flag : RedDotFlags)
        flag = false;
    // 5. Browser kind: no browser conversation on this desktop.
    BrowserKind = "None";
    // 6. Skin background, identity, tray hint, own room.
    SkinBackground = QImage();
    OwnName.clear();
    Password.clear();
    TrayIcon->setToolTip("Chat");
    OwnRoom = false;
    // 7. Folders.
    for (const char *folder : {"Data", "Data\\Icons", "Data\\RoomIcons", "Data\\RFiles", "WebPages",
                               "WebPages\\Images", "Favorites", "Data\\History"})
        QDir().mkpath(ProgramPath(folder));
    // 8. Server endpoint, from the server settings (written with the defaults when missing).
    ServerSettings = LoadServerIni(ProgramPath("Data\\server.ini"));
    // The envelope settings become the current ones as soon as they are read, before the address
    // and port are copied out for use.
    SetCurrentEnvelopeSettings(ServerSettings.Envelope);
    ServerAddress = ServerSettings.Address;
    ServerPort = ServerSettings.ChatPort;
    // 9. Option file.
    ReadOptions();
    // 10.-13. Font file, skin file, the skin's colours and styles on SLib, and the HTML header
    //    files: not read yet (no settings files); SLib keeps its built-in settings.
    // 14.-16. Table files and the icon caches.
    LoadTables();
    LoadIconCaches();
    // Shown last, when its picture and hint are already in place.
    TrayIcon->show();
}

// Replaces both pictures or neither, so a file picture is not shown beside a drawn one.
void TDM::LoadRoomPictures() {
    const QString open = ProgramPath("Data\\rdef.bmp");
    const QString locked = ProgramPath("Data\\rdeflock.bmp");
    if (!QFileInfo(open).isFile() || !QFileInfo(locked).isFile())
        return;
    const QImage a(open), b(locked);
    // An image that cannot be read has size 0 by 0, so this test rejects damaged files as well as
    // wrong sizes.
    if (a.size() == QSize(60, 50) && b.size() == QSize(60, 50)) {
        RoomImages[0] = MaskedRoomPicture(a);
        RoomImages[1] = MaskedRoomPicture(b);
    }
}

void TDM::ReadOptions() {
    const QString path = ProgramPath("data\\opt.dat");
    QFile file(path);
    if (file.exists()) {
        // If the file exists but cannot be opened, the index keeps its present value and the file
        // is not rewritten.
        if (!file.open(QIODevice::ReadOnly))
            return;
        const QList<QByteArray> lines = SplitLines(file.readAll());
        // Closed before the same path is written below.
        file.close();
        // The first line holds the index of the last used account; an empty file counts as 0. The
        // remaining lines are carried along unchanged so that writing back does not lose them.
        LastAccountIndex = lines.isEmpty() ? 0 : SafeStrToInt(lines[0]);
        WriteFileBytes(path, JoinLines(lines));
    } else {
        // With no file yet, the index is 0 and a file with a single empty line is created.
        LastAccountIndex = 0;
        WriteFileBytes(path, JoinLines({QByteArray()}));
    }
}

void TDM::LoadTables() {
    LoadTableFile(*CountryTable, ProgramPath("Data\\country.dat"));
    LoadTableFile(*AccountTable, ProgramPath("Data\\user.dat"));
    // A file from an earlier save holds clear-text passwords: it is written back protected.
    if (ProtectClearPasswords(*AccountTable))
        SaveAccounts();
    LoadTableFile(*BuddyTable, ProgramPath("Data\\buddy.dat"));
    IconsTable->EmptyTable();
    LoadTableFile(*FileTable, ProgramPath("Data\\Files.dat"));
    LoadTableFile(*IgnoreTable, ProgramPath("Data\\ignore.dat"));
}

// Writes the whole table to the file LoadTables reads, so a change to an account lasts beyond this
// run only after this call.
void TDM::SaveAccounts() { SaveTableFile(*AccountTable, ProgramPath("Data\\user.dat")); }

// The two windows are tested independently: if both exist, both are shown.
void TDM::Show1Click() {
    if (QWidget *main = vcl::FindForm(FormNames::MainForm)) {
        vcl::ShowRestoreAndRaise(main);
    }
    if (QWidget *logon = vcl::FindForm(FormNames::FirstForm))
        logon->show();
}

void TDM::Hide1Click() {
    if (QWidget *main = vcl::FindForm(FormNames::MainForm))
        main->hide();
    if (QWidget *logon = vcl::FindForm(FormNames::FirstForm))
        logon->hide();
}

// Acts on the main window only; while just the logon window exists, a click does nothing, and the
// menu's Show is the way to bring that one up.
void TDM::TrayIconClick() {
    if (QWidget *main = vcl::FindForm(FormNames::MainForm))
        vcl::ShowRestoreAndRaise(main);
}

void TDM::Close1Click() { CloseProgram(); }

// The direct call stops the ticker before the timer starts. If the window has no such slot,
// invokeMethod merely returns false and closing goes on. The window closes about 500 ms later,
// after the menu handler has returned; a second call in that time restarts the wait.
void TDM::CloseProgram() {
    // The lobby window stops its info ticker through this slot when it has one.
    if (QWidget *main = vcl::FindForm(FormNames::MainForm))
        QMetaObject::invokeMethod(main, "StopInfoTicker", Qt::DirectConnection);
    CloseTimer->start();
}

void TDM::CloseTimerTimer() {
    // Stopped before closing: if close() opens a message box with its own event loop, a running
    // timer would fire again inside it.
    CloseTimer->stop();
    if (QWidget *main = vcl::MainForm())
        main->close();
}

void TDM::WaitTimerTimer() {
    WaitTimer->stop();
    // A main window that fails to close still leaves the way back to a logon window.
    TimerStep("closing the main window", [] {
        if (QWidget *main = vcl::FindForm(FormNames::MainForm)) {
            // Set before close(), because the close event is handled inside that call and the mark
            // must already be readable there.
            main->setProperty("ClosingForReconnect", true);
            main->close();
        }
    });
    TimerStep("showing the logon window", [this] { ShowLogonWindow(); });
}

void TDM::FileSourceDataChange() {
    // The received-files window refits its grid here once it exists.
}

// Adds the lobby names to the boxes that exist. With table rows A, B, A and a main window box
// already holding A, that box gains only B, while the cleared console boxes end up with A and B.
void TDM::FillLobbyBoxes() {
    // An empty table returns before anything is cleared, so the boxes keep their earlier names.
    if (LobbyTable->IsEmpty())
        return;
    QWidget *console = vcl::FindForm(FormNames::ASD);
    QWidget *main = vcl::FindForm(FormNames::MainForm);
    QList<QComboBox *> boxes;
    for (const char *name : {"GroupBox", "BGroupBox", "ALobBox"}) {
        if (QComboBox *box = Box(console, name)) {
            box->clear();
            boxes.append(box);
        }
    }
    // This box is not cleared, so its existing entries stay and repeated calls only add names it
    // lacks.
    if (QComboBox *box = Box(main, "GroupBox"))
        boxes.append(box);
    const int name = LobbyTable->FieldIndex("Name");
    for (int r = 0; r < LobbyTable->RecordCount(); ++r) {
        const QString lobby = vcl::FromAnsi(LobbyTable->Text(r, name));
        for (QComboBox *box : boxes)
            if (box->findText(lobby, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
                box->addItem(lobby);
    }
}

// Also called by the destructor; a repeated call finds the list empty and changes nothing.
void TDM::DataModuleDestroy() { BadWords.clear(); }
