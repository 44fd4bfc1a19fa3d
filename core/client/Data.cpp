#include "core/client/Data.h"

#include "core/client/Countries.h"
#include "core/client/DataIcons.h"
#include "core/client/DataWindows.h"
#include "core/wire/Guard.h"
#include "core/wire/TableFile.h"
#include "core/client/pub.h"
#include "platform/sysinfo/SysInfo.h"
#include "platform/vcl/Codec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QTimer>

TDM *DM = nullptr;

namespace {

TDataModuleParts &UiParts() {
    static TDataModuleParts parts = nullptr;
    return parts;
}

// A handler for a Qt connection that runs the work under the one guard.
template <class F> auto Guarded(const char *where, F work) {
    return [where, work] { GuardHandler(where, work); };
}

MemTable *Table(QObject *owner, const char *name, QList<FieldDef> design) {
    auto *t = new MemTable(std::move(design), owner);
    t->setObjectName(name);
    return t;
}

constexpr FieldKind kText = FieldKind::Text;
constexpr FieldKind kInteger = FieldKind::Integer;
constexpr FieldKind kBytes = FieldKind::Bytes;

// The built-in room pictures: drawings of our own.
QImage RoomPicture(bool locked) {
    QImage img(60, 50, QImage::Format_RGB32);
    img.fill(QColor(236, 240, 248));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 80, 130), 2));
    p.setBrush(QColor(120, 150, 210));
    p.drawRoundedRect(QRectF(6, 8, 48, 30), 6, 6);
    p.setBrush(QColor(236, 240, 248));
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QPointF(18 + i * 12, 23), 3, 3);
    if (locked) {
        p.setPen(QPen(QColor(90, 60, 10), 2));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(39, 25, 12, 14), 0, 180 * 16);
        p.setBrush(QColor(230, 180, 40));
        p.drawRect(QRectF(37, 32, 16, 12));
    }
    return img;
}

// The account table just loaded from the file: a clear-text one is rebuilt protected (true: the
// caller writes it back). A password that cannot be protected is never dropped: the table is
// loaded again as the file holds it, the file stays as it was, and a warning says so.
bool ProtectLoadedPasswords(MemTable &accounts, const QString &path) {
    QList<QByteArray> clear;
    for (int r = 0; r < accounts.RecordCount(); ++r) {
        accounts.MoveTo(r);
        clear.append(AccountPassword(accounts));
    }
    if (!ProtectClearPasswords(accounts))
        return false;
    for (int r = 0; r < accounts.RecordCount() && r < clear.size(); ++r) {
        accounts.MoveTo(r);
        if (AccountPassword(accounts) != clear[r]) {
            LoadTableFile(accounts, path);
            qWarning("data module: Data\\user.dat is kept with its clear-text passwords: a "
                     "password could not be protected");
            return false;
        }
    }
    accounts.First();
    return true;
}

} // namespace

TDM::TDM(QObject *parent) : QObject(parent) {
    setObjectName("DM");
    AUserTable = Table(this, "AUserTable",
                       {{"Name", kText, 16},
                        {"Country", kText, 3},
                        {"Status", kText, 10},
                        {"Sex", kText, 1},
                        {"Age", kText, 2},
                        {"nicon", kText, 30},
                        {"ncolor", kInteger},
                        {"Typ", kText, 1},
                        {"IP", kText, 20},
                        {"boxcolor", kInteger}});
    CountryTable = Table(this, "CountryTable", {{"N", kText, 4}, {"Name", kText, 24}});
    AccountTable = Table(this, "AccountTable", AccountTableDesign());
    MsgFormTable = Table(this, "MsgFormTable",
                         {{"FormName", kText, 20}, {"Name", kText, 16}, {"Flash", kText, 1}});
    ChatFormTable = Table(this, "ChatFormTable",
                          {{"FormName", kText, 20}, {"Name", kText, 32}, {"Flash", kText, 1}});
    InfoTable = Table(this, "InfoTable", {{"Info", kText, 255}});
    IconsTable = Table(this, "IconsTable", {{"iname", kText, 30}, {"bicon", kBytes}});
    FileTable = Table(this, "FileTable",
                      {{"FromName", kText, 16},
                       {"FileName", kText, 32},
                       {"DTime", kText, 24},
                       {"FSize", kText, 30}});
    IgnoreTable = Table(this, "IgnoreTable", {{"Name", kText, 30}});
    RIconsTable = Table(this, "RIconsTable", {{"iname", kText, 30}, {"listID", kInteger}});
    BuddyTable = Table(this, "BuddyTable", {{"Name", kText, 30}, {"Status", kText, 8}});
    LobbyTable = Table(this, "LobbyTable", {{"Name", kText, 32}, {"hp", kText, 1}});
    PITable = Table(this, "PITable", {{"iname", kText, 30}, {"bicon", kBytes}});
    OULTable =
        Table(this, "OULTable",
              {{"Name", kText, 32}, {"Typ", kText, 1}, {"IP", kText, 20}, {"Email", kText, 255}});
    connect(FileTable, &MemTable::DataChanged, this,
            Guarded("received files table", [this] { FileSourceDataChange(); }));
    MakeUserModels();

    WaitTimer = new QTimer(this);
    WaitTimer->setObjectName("WaitTimer");
    WaitTimer->setInterval(2000);
    WaitTimer->setTimerType(Qt::PreciseTimer);
    connect(WaitTimer, &QTimer::timeout, this,
            Guarded("reconnect timer", [this] { WaitTimerTimer(); }));
    CloseTimer = new QTimer(this);
    CloseTimer->setObjectName("CloseTimer");
    CloseTimer->setInterval(500);
    CloseTimer->setTimerType(Qt::PreciseTimer);
    connect(CloseTimer, &QTimer::timeout, this,
            Guarded("close timer", [this] { CloseTimerTimer(); }));
    RetryTimer = new QTimer(this);
    RetryTimer->setObjectName("RetryTimer");
    RetryTimer->setInterval(3000);
    RetryTimer->setSingleShot(true);
    connect(RetryTimer, &QTimer::timeout, this,
            Guarded("connect retry timer", [this] { RetryTimerTimer(); }));

    RoomImages = {RoomPicture(false), RoomPicture(true)};

    MInfo = new sysinfo::TSystemInfo(this);
    MachineText = [this] { return GetMachineId() + GetMacText(); };
    if (UiParts())
        UiParts()(*this);
}

TDM::~TDM() {
    DataModuleDestroy();
    if (DM == this)
        DM = nullptr;
}

void InstallDataModuleParts(TDataModuleParts parts) { UiParts() = parts; }

void TDM::DataModuleCreate() {
    // 1. The tray icon's picture.
    const QString iconFile = ProgramPath("Data\\rdvk.ico");
    if (Tray && QFileInfo(iconFile).isFile())
        Tray->SetIconFile(iconFile);
    // 2. The room pictures.
    LoadRoomPictures();
    // 3. Chat font and the chat colours of "Data\chcol.dat".
    ChatFontName = "Tahoma";
    LoadChatColors();
    // 4. Bad words and restriction flags.
    BadWords.clear();
    for (bool &flag : RedDotFlags)
        flag = false;
    // 5. Browser kind.
    DetectBrowser();
    // 6. Skin background, identity, tray hint, own room.
    SkinBackground = QImage();
    OwnName.clear();
    Password.clear();
    if (Tray)
        Tray->SetHint("Chat");
    OwnRoom = false;
    // 7. Folders.
    for (const char *folder : {"Data", "Data\\Icons", "Data\\RoomIcons", "Data\\RFiles", "WebPages",
                               "WebPages\\Images", "Favorites", "Data\\History"})
        QDir().mkpath(ProgramPath(folder));
    // 8. Server endpoint, from the server settings (written with the defaults when missing).
    ServerSettings = LoadServerIni(ProgramPath("Data\\server.ini"));
    SetCurrentEnvelopeSettings(ServerSettings.Envelope);
    ServerAddress = ServerSettings.Address;
    ServerPort = ServerSettings.ChatPort;
    // 9. Option file.
    ReadOptions();
    // 10. Font file.
    ReadFontSettings();
    // 11. Skin file.
    ReadSkinSettings();
    // 12. SLib takes the skin.
    ApplySkinToStyleSource();
    // 13. The chat background and the header pages.
    ChatBackground = ChatBackgroundText(Skin.EditsColor);
    RewriteHtmlHeaders();
    // 14.-16. Table files and the icon caches.
    LoadTables();
    LoadIconCaches();
    if (Tray)
        Tray->Show();
}

void TDM::LoadRoomPictures() {
    const QString open = ProgramPath("Data\\rdef.bmp");
    const QString locked = ProgramPath("Data\\rdeflock.bmp");
    if (!QFileInfo(open).isFile() || !QFileInfo(locked).isFile())
        return;
    const QImage a(open), b(locked);
    if (a.size() == QSize(60, 50) && b.size() == QSize(60, 50)) {
        RoomImages[0] = MaskedRoomPicture(a);
        RoomImages[1] = MaskedRoomPicture(b);
    }
}

void TDM::ReadOptions() {
    const QString path = ProgramPath("data\\opt.dat");
    QFile file(path);
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly))
            return;
        const QList<QByteArray> lines = SplitLines(file.readAll());
        file.close();
        LastAccountIndex = lines.isEmpty() ? 0 : SafeStrToInt(lines[0]);
        // Start-up shows no box: the warning names the file, and the file stays as it was.
        if (!WriteFileBytes(path, JoinLines(lines)))
            qWarning("data module: the option file was not written back at start-up");
    } else {
        LastAccountIndex = 0;
        if (!WriteFileBytes(path, JoinLines({QByteArray()})))
            qWarning("data module: the option file was not made at start-up");
    }
}

void TDM::LoadTables() {
    // The country table ships with the program: a missing file is written from the built-in one.
    const QString countries = ProgramPath("Data\\country.dat");
    if (QFileInfo::exists(countries)) {
        LoadTableFile(*CountryTable, countries);
    } else {
        FillDefaultCountries(*CountryTable);
        // Start-up shows no box: the table is filled all the same, only the file is missing.
        if (!SaveTableFile(*CountryTable, countries))
            qWarning("data module: Data\\country.dat was not written at start-up");
    }
    LoadTableFile(*AccountTable, ProgramPath("Data\\user.dat"));
    // A file from an earlier save holds clear-text passwords: it is written back protected.
    // Start-up shows no box; the warning says what a failed write leaves on disk.
    if (ProtectLoadedPasswords(*AccountTable, ProgramPath("Data\\user.dat")) && !SaveAccounts())
        qWarning("data module: Data\\user.dat still holds clear-text passwords");
    LoadTableFile(*BuddyTable, ProgramPath("Data\\buddy.dat"));
    IconsTable->EmptyTable();
    LoadTableFile(*FileTable, ProgramPath("Data\\Files.dat"));
    LoadTableFile(*IgnoreTable, ProgramPath("Data\\ignore.dat"));
}

bool TDM::SaveAccounts() { return SaveTableFile(*AccountTable, ProgramPath("Data\\user.dat")); }

void TDM::Show1Click() {
    if (QObject *main = Windows().Find(FormNames::MainForm))
        Windows().ShowRestoreAndRaise(main);
    if (QObject *logon = Windows().Find(FormNames::FirstForm))
        Windows().Show(logon);
}

void TDM::Hide1Click() {
    if (QObject *main = Windows().Find(FormNames::MainForm))
        Windows().Hide(main);
    if (QObject *logon = Windows().Find(FormNames::FirstForm))
        Windows().Hide(logon);
}

void TDM::TrayIconClick() {
    if (QObject *main = Windows().Find(FormNames::MainForm))
        Windows().ShowRestoreAndRaise(main);
}

void TDM::Close1Click() { CloseProgram(); }

void TDM::CloseProgram() {
    if (auto *main = FindWindow<IMainWindow>(FormNames::MainForm))
        main->StopInfoTicker();
    CloseTimer->start();
}

void TDM::CloseTimerTimer() {
    CloseTimer->stop();
    if (QObject *main = Windows().MainForm())
        Windows().Close(main);
}

void TDM::WaitTimerTimer() {
    WaitTimer->stop();
    // A main window that fails to close still leaves the way back to a logon window.
    GuardHandler("reconnect: closing the main window", [] {
        if (QObject *main = Windows().Find(FormNames::MainForm)) {
            if (auto *mainWindow = dynamic_cast<IMainWindow *>(main))
                mainWindow->SetClosingForReconnect(true);
            Windows().Close(main);
        }
    });
    GuardHandler("reconnect: showing the logon window", [this] { ShowLogonWindow(); });
}

void TDM::FileSourceDataChange() {
    if (auto *files = FindWindow<IFileTableWindow>(FormNames::RFilesForm))
        files->FitColumns();
}

void TDM::FillLobbyBoxes() {
    if (LobbyTable->IsEmpty())
        return;
    const int nameField = LobbyTable->FieldIndex("Name");
    QStringList lobbies; // in table order, each name once (exact, case-sensitive)
    for (int r = 0; r < LobbyTable->RecordCount(); ++r) {
        const QString lobby = vcl::FromAnsi(LobbyTable->Text(r, nameField));
        if (!lobbies.contains(lobby, Qt::CaseSensitive))
            lobbies.append(lobby);
    }
    // The console's three boxes are emptied first, so each gets exactly this list.
    if (auto *console = FindWindow<IConsoleWindow>(FormNames::ASD))
        console->SetLobbyBoxes(lobbies);
    // The main window's box is never emptied here: only the lobbies it lacks are added.
    if (auto *main = FindWindow<IMainWindow>(FormNames::MainForm)) {
        QStringList listed = main->LobbyBoxItems();
        for (const QString &lobby : lobbies) {
            if (listed.contains(lobby, Qt::CaseSensitive))
                continue;
            main->AddLobbyBoxItem(lobby);
            listed.append(lobby);
        }
    }
}

QObject *TDM::ShowSingleWindow(const char *componentName) {
    QObject *form = Windows().Find(componentName);
    if (!form) {
        const auto maker = WindowMakers.value(componentName);
        if (maker)
            form = maker();
    }
    if (form)
        Windows().Show(form);
    return form;
}

void TDM::DataModuleDestroy() { BadWords.clear(); }
