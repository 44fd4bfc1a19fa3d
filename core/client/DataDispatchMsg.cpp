// The dispatcher's handlers of private messages, file offers, the room's voice and video, the
// administrators' messages and settings, and the administrator console's replies.
//
// Boxes and the pause before a new private window's first line run nested loops in which
// further commands are dispatched: a handler that holds a window across one holds it in a
// QPointer and acts on it afterwards only when it still exists.
#include "core/client/DataDispatchMsg.h"

#include "core/client/BoxText.h"
#include "core/client/Boxes.h"
#include "core/wire/Commands.h"
#include "core/client/Data.h"
#include "core/client/DataWindows.h"
#include "core/client/UserModels.h"
#include "core/wire/PeerFile.h"
#include "core/client/pub.h"
#include "platform/vcl/Codec.h"

#include <QDir>
#include <QHash>
#include <QPointer>

#include <utility>

using dispatch::TCommand;

namespace {

QString Text(const QByteArray &wire) { return vcl::FromAnsi(wire); }

// Tables keep a text cut to its field's width: a key is looked up as the table keeps it, so a
// name longer than the field still finds its row.
QByteArray AsKept(const MemTable &table, const QByteArray &field, const QByteArray &value) {
    const FieldDef *def = table.Field(field);
    return def && def->kind == FieldKind::Text && def->size > 0 ? value.left(def->size) : value;
}

bool LocateKept(MemTable &table, const QByteArray &field, const QByteArray &value) {
    return table.Locate(field, AsKept(table, field, value));
}

// Names compared as the tables compare them: through the codec, without regard to case.
bool SameName(const QByteArray &a, const QByteArray &b) {
    return a.size() == b.size() && Text(a).compare(Text(b), Qt::CaseInsensitive) == 0;
}

bool SameKept(const MemTable &table, const QByteArray &field, const QByteArray &kept,
              const QByteArray &value) {
    return SameName(kept, AsKept(table, field, value));
}

bool Ignored(TDM &dm, const QByteArray &name) { return LocateKept(*dm.IgnoreTable, "Name", name); }

void PlaySound(TDM &dm, const char *name) {
    if (dm.PlaySoundFile)
        dm.PlaySoundFile(QString::fromLatin1(name));
}

// ---- Room windows ----

// The window ChatFormTable registers for the room, while it exists.
QObject *RoomFormFor(TDM &dm, const QByteArray &room) {
    if (!LocateKept(*dm.ChatFormTable, "Name", room))
        return nullptr;
    QObject *form = Windows().Find(Text(dm.ChatFormTable->AsString("FormName")));
    return dynamic_cast<IRoomWindow *>(form) ? form : nullptr;
}

// The open room window: the one of ChatFormTable's current row, while it exists.
QObject *OpenRoomForm(TDM &dm) {
    if (dm.ChatFormTable->IsEmpty())
        return nullptr;
    QObject *form = Windows().Find(Text(dm.ChatFormTable->AsString("FormName")));
    return dynamic_cast<IRoomWindow *>(form) ? form : nullptr;
}

// The plain box, then the room window that was open when it opened is closed, when it is still
// the open room (one the user opened during the box is left alone, one the user closed meanwhile
// is not closed twice). The box belongs to that window.
void TellAndCloseRoom(TDM &dm, const QString &message) {
    QPointer<QObject> room = OpenRoomForm(dm);
    if (!room)
        return;
    boxes::OpenPlain(message, room, [&dm, room] {
        if (room && OpenRoomForm(dm) == room)
            Windows().Close(room);
    });
}

constexpr int kCameraBoxes = 3;

// ---- Private windows ----

struct TPMLine {
    QByteArray Name;
    QByteArray Html;
};

// Private windows in the pause before their first line, by component name, with the lines that
// arrived for them meanwhile: those follow the first line, in their order.
QHash<QString, QList<TPMLine>> &WaitingWindows() {
    static QHash<QString, QList<TPMLine>> waiting;
    return waiting;
}

struct TMsgFormRow {
    bool Found = false;      // MsgFormTable has a row for the partner
    QObject *Form = nullptr; // its window, while it exists
    IMsgWindow *Window = nullptr;
    int Row = -1;
};

// The partner's row of MsgFormTable: its Name is the partner's name as the table keeps it, and
// its window, when it exists, talks with that very partner (two long names may share the kept
// part).
TMsgFormRow FindMsgForm(TDM &dm, const QByteArray &partner) {
    MemTable &table = *dm.MsgFormTable;
    const int nameField = table.FieldIndex("Name");
    const int formField = table.FieldIndex("FormName");
    TMsgFormRow result;
    for (int r = 0; r < table.RecordCount(); ++r) {
        if (!SameKept(table, "Name", table.Text(r, nameField), partner))
            continue;
        QObject *form = Windows().Find(Text(table.Text(r, formField)));
        auto *window = dynamic_cast<IMsgWindow *>(form);
        if (window && !SameName(window->PartnerName(), partner))
            continue;
        if (!result.Found || (window && !result.Window)) {
            result.Found = true;
            result.Row = r;
            result.Form = window ? form : nullptr;
            result.Window = window;
        }
        if (window)
            break;
    }
    return result;
}

void SetFlash(TDM &dm, const QString &formName, const QByteArray &flash) {
    if (dm.MsgFormTable->Locate("FormName", vcl::ToAnsi(formName)))
        dm.MsgFormTable->SetAsString("Flash", flash);
}

void DeliverPM(TDM &dm, const QByteArray &sender, const QByteArray &html);

// A line for a window that exists and is past its first pause.
void ShowInWindow(TDM &dm, QObject *form, IMsgWindow *window, const QByteArray &sender,
                  const QByteArray &html) {
    Windows().SetTitle(form, Text(sender));
    window->ShowNormalIcon();
    window->AppendPMLine(sender, html);
    window->SetStatusText("Message received", dm.Skin.LabelColor);
    if (window->Minimized() || !Windows().IsActive(form)) {
        SetFlash(dm, form->objectName(), "1");
        window->StartFlash();
    }
    window->SetFrameCaption(Text(sender));
    PlaySound(dm, "smsg.wav");
}

void OpenWindowFor(TDM &dm, const QByteArray &sender, const QByteArray &html) {
    if (!dm.CreateMsgWindow)
        return;
    QPointer<QObject> form = dm.CreateMsgWindow();
    if (!form)
        return;
    auto *window = dynamic_cast<IMsgWindow *>(form.data());
    if (!window) {
        form->deleteLater();
        return;
    }
    window->ShowNormalIcon();
    const QString name = RegisterMsgWindow(*form, *window, sender, "1");
    window->ShowMinimizedWindow();
    window->InitPMWindow();
    window->SetStatusText("Message received", dm.Skin.LabelColor);

    WaitingWindows().insert(name, {});
    struct TWaitEnd {
        QString Name;
        QList<TPMLine> Lines;
        ~TWaitEnd() { WaitingWindows().remove(Name); }
    } wait{name, {}};
    if (dm.MessageWait)
        dm.MessageWait(1000);
    else
        WaitMs(1000);
    wait.Lines = WaitingWindows().take(name);

    // The window is looked up again: it may have closed during the pause (its row is gone at
    // once, the window itself a little later). Then the lines go where a new arrival would.
    const TMsgFormRow again = FindMsgForm(dm, sender);
    if (!form || again.Form != form) {
        DeliverPM(dm, sender, html);
        for (const TPMLine &line : std::as_const(wait.Lines))
            DeliverPM(dm, line.Name, line.Html);
        return;
    }
    again.Window->AppendPMLine(sender, html);
    for (const TPMLine &line : std::as_const(wait.Lines))
        again.Window->AppendPMLine(line.Name, line.Html);
    again.Window->StartFlash();
    again.Window->SetFrameCaption(Text(sender));
    PlaySound(dm, "smsg.wav");
}

// A private line goes to the partner's window, or opens one.
void DeliverPM(TDM &dm, const QByteArray &sender, const QByteArray &html) {
    const TMsgFormRow row = FindMsgForm(dm, sender);
    if (!row.Found) {
        OpenWindowFor(dm, sender, html);
        return;
    }
    if (!row.Window)
        return; // a row whose window no longer exists drops the message
    auto waiting = WaitingWindows().find(row.Form->objectName());
    if (waiting != WaitingWindows().end()) {
        waiting->append({sender, html});
        return;
    }
    ShowInWindow(dm, row.Form, row.Window, sender, html);
}

void SetSentStatus(const QByteArray &formName, TColor color) {
    if (formName.isEmpty())
        return;
    if (auto *window = FindWindow<IMsgWindow>(Text(formName)))
        window->SetStatusText("Message transfered", color);
}

// ---- File offers ----

// The confirmation box of an offer that is open: an offer arriving meanwhile is refused as one
// arriving while the dialog is open. A box whose service went (a test's) counts no more.
struct TOfferBox {
    bool Open = false;
    quint64 Generation = 0;
};
TOfferBox &OfferBox() {
    static TOfferBox box;
    return box;
}
bool OfferBoxOpen() {
    return OfferBox().Open && OfferBox().Generation == boxes::Queue().Generation();
}
void SetOfferBoxOpen(bool open) { OfferBox() = {open, boxes::Queue().Generation()}; }

IFileWindow *FileWindow() { return FindWindow<IFileWindow>(FormNames::FileForm); }

// ---- Administrator console ----

IConsoleWindow *Console() { return FindWindow<IConsoleWindow>(FormNames::ASD); }
// The console's boxes belong to it.
QObject *ConsoleForm() { return Windows().Find(FormNames::ASD); }

// "<head>" + the server's text + "<tail>" for a plain box, the server's part cut for the box.
QString BoxText(const char *head, const QByteArray &serverText, const char *tail) {
    return QLatin1String(head) + ServerBoxText(serverText) + QLatin1String(tail);
}

// Appends a row unless the table holds the key; answers whether it did.
bool AppendUnlessHeld(MemTable *table, const QByteArray &keyField, const QByteArray &key,
                      const QList<std::pair<const char *, QByteArray>> &values) {
    if (!table || LocateKept(*table, keyField, key))
        return false;
    QList<QVariant> row(table->Fields().size());
    for (const auto &[field, value] : values)
        if (const int column = table->FieldIndex(field); column >= 0)
            row[column] = value;
    table->AppendRecord(row);
    return true;
}

bool DeleteIfHeld(MemTable *table, const QByteArray &keyField, const QByteArray &key) {
    if (!table || !LocateKept(*table, keyField, key))
        return false;
    table->Delete();
    return true;
}

} // namespace

QString NewMsgFormName() { return QString::fromLatin1(NewWindowName(kMsgWindowPrefix)); }

QString RegisterMsgWindow(QObject &form, IMsgWindow &window, const QByteArray &partner,
                          const QByteArray &flash) {
    const QString name = NewMsgFormName();
    form.setObjectName(name);
    Windows().SetTitle(&form, vcl::FromAnsi(partner));
    window.SetPartnerName(partner);
    if (DM)
        DM->MsgFormTable->AppendRecord({vcl::ToAnsi(name), partner, flash});
    return name;
}

namespace dispatch {

// ---- Private messages ----

void PrivMsg(TDM &dm, const TCommand &c) {
    if (Ignored(dm, c.F[0]))
        return;
    Reply(c, Cmd::MakeRRPrivMsg(c.F[0], c.F[2]));
    DeliverPM(dm, c.F[0], c.F[1]);
}

void RPrivMsg(TDM &dm, const TCommand &c) { SetSentStatus(c.F[2], dm.Skin.ButtonsFontColor); }

void RRPrivMsg(TDM &dm, const TCommand &c) { SetSentStatus(c.F[1], dm.Skin.TitleColor); }

// ---- File offers ----

namespace {

// The steps of an offer after its box: the dialog that receives the file, or the refusal.
void TakeOffer(TDM &dm, const TCommand &c, bool yes) {
    const QByteArray &sender = c.F[0], &receiver = c.F[1], &fileName = c.F[4], &size = c.F[5];
    const QByteArray no = Cmd::MakeRFileNo(sender, receiver);
    // A dialog the user opened during the box keeps its own transfer.
    if (!yes || Windows().Find(FormNames::FileForm) || !dm.CreateFileWindow) {
        Reply(c, no);
        return;
    }
    QObject *form = dm.CreateFileWindow();
    auto *dialog = dynamic_cast<IFileWindow *>(form);
    if (!dialog) {
        if (form)
            form->deleteLater();
        Reply(c, no);
        return;
    }
    form->setObjectName(FormNames::FileForm);
    dialog->SetUpReceive(sender, fileName, size, "Receive file", "File size: " + Text(size),
                         "From: " + Text(sender));
    const QString folder = ProgramPath("Data\\RFiles\\" + Text(ReceivedFilesFolderName(sender)));
    QDir().mkpath(folder);
    // The name and the size the user agreed to bind the transfer.
    dialog->ListenForFile(folder + "/", c.F[2], fileName, size, dm.ServerSettings.FilePort);
    Windows().Show(form);
    Reply(c, Cmd::MakeRFileYes(sender, receiver, c.F[2], c.F[3]));
}

} // namespace

void SFile(TDM &dm, const TCommand &c) {
    const QByteArray &sender = c.F[0], &receiver = c.F[1], &fileName = c.F[4], &size = c.F[5];
    if (Ignored(dm, sender))
        return;
    const QByteArray no = Cmd::MakeRFileNo(sender, receiver);
    // The sender's name becomes a folder and the file's name a file in it: plain names only (a
    // long file name is stored shortened, see StoredFileName).
    if (Windows().Find(FormNames::FileForm) || OfferBoxOpen() || !IsPlainPeerFileName(sender) ||
        !IsPlainPeerFileName(fileName)) {
        Reply(c, no);
        return;
    }
    // One offer is asked at a time; the answer is taken when the box closes.
    SetOfferBoxOpen(true);
    boxes::Ask("User: " + ServerBoxText(sender) + " sending file:" + ServerBoxText(fileName) +
                   " size: " + ServerBoxText(size) + "." + " Do you want receive file?",
               nullptr, [&dm, c](bool yes) {
                   SetOfferBoxOpen(false);
                   TakeOffer(dm, c, yes);
               });
}

void RFile(TDM &, const TCommand &c) {
    IFileWindow *dialog = FileWindow();
    if (!dialog || dialog->OtherUserName() != c.F[2])
        return;
    if (c.F[0] != "NO") {
        dialog->SendFile();
        return;
    }
    // Only the dialog that made the offer, and only while it is still there: the box belongs to
    // it.
    QPointer<QObject> form = Windows().Find(FormNames::FileForm);
    boxes::OpenError(BoxText("User ", c.F[2], " don't want receive file!"), form, [form] {
        if (auto *still = dynamic_cast<IFileWindow *>(form.data()); still && form)
            still->EnableSendButton();
    });
}

// ---- Voice and video in the room ----

void RWTM(TDM &dm, const TCommand &c) {
    if (auto *room = dynamic_cast<IRoomMediaWindow *>(RoomFormFor(dm, c.F[0])))
        room->SetTalkPermission(c.F[1]);
}

void MicStat(TDM &dm, const TCommand &c) {
    if (auto *room = dynamic_cast<IRoomMediaWindow *>(RoomFormFor(dm, c.F[0])))
        room->SetTalker(c.F[1]);
}

void ChCodec(TDM &dm, const TCommand &) {
    TellAndCloseRoom(dm, "Room audio codec was changed! Please reenter chat room!");
}

namespace {

// The user's VCap in the open room's user table (its list shows the change).
void SetCameraMark(TDM &dm, QObject *form, const QByteArray &user, const QByteArray &mark) {
    MemTable &users = *dm.RoomUsers->UserTable();
    if (!dynamic_cast<IRoomWindow *>(form) || !LocateKept(users, "Name", user))
        return;
    users.SetAsString("VCap", mark);
}

} // namespace

void VCapON(TDM &dm, const TCommand &c) {
    QObject *form = RoomFormFor(dm, c.F[1]);
    if (!form)
        return;
    SetCameraMark(dm, form, c.F[0], "1");
    auto *media = dynamic_cast<IRoomMediaWindow *>(form);
    if (!media)
        return;
    const QString user = Text(c.F[0]);
    for (int box = 0; box < kCameraBoxes; ++box)
        if (!media->CameraBoxItems(box).contains(user))
            media->AddCameraBoxItem(box, user);
}

void VCapOFF(TDM &dm, const TCommand &c) {
    QObject *form = RoomFormFor(dm, c.F[1]);
    if (!form)
        return;
    SetCameraMark(dm, form, c.F[0], QByteArray());
    auto *media = dynamic_cast<IRoomMediaWindow *>(form);
    if (!media)
        return;
    const QString user = Text(c.F[0]);
    for (int box = 0; box < kCameraBoxes; ++box)
        if (media->CameraBoxText(box) == user)
            media->ClearCameraBox(box);
    for (int box = 0; box < kCameraBoxes; ++box)
        if (media->CameraBoxItems(box).contains(user))
            media->RemoveCameraBoxItem(box, user);
}

// ---- Messages and settings from the administrators ----

void RAdmMsg(TDM &dm, const TCommand &c) {
    if (!dm.CreateSysMsgWindow)
        return;
    QObject *form = dm.CreateSysMsgWindow();
    if (!form)
        return;
    if (auto *window = dynamic_cast<ISysMsgWindow *>(form))
        window->SetMessageText(Text(c.F[1]));
    Windows().Show(form);
    PlaySound(dm, "sysmsg.au");
}

void SetRDot(TDM &dm, const TCommand &c) {
    SetRedDotFlags(c.F[1], dm.RedDotFlags);
    TellAndCloseRoom(dm, "Your red dot was changed! Please reenter chat!");
}

void Bmat(TDM &dm, const TCommand &c) { dm.AddBadWord(c.F[0]); }

// ---- Replies for the administrator console ----

void RGetInfoList(TDM &, const TCommand &c) {
    if (IConsoleWindow *console = Console())
        AppendUnlessHeld(console->InfoTable(), "Info", c.F[0], {{"Info", c.F[0]}});
}

void RAddInfoList(TDM &, const TCommand &c) {
    IConsoleWindow *console = Console();
    if (console && AppendUnlessHeld(console->InfoTable(), "Info", c.F[0], {{"Info", c.F[0]}}))
        boxes::OpenPlain(BoxText("Info ", c.F[0], " Added OK"), ConsoleForm());
}

void RDelInfoList(TDM &, const TCommand &c) {
    IConsoleWindow *console = Console();
    if (console && DeleteIfHeld(console->InfoTable(), "Info", c.F[0]))
        boxes::OpenPlain(BoxText("Info ", c.F[0], " Deleted OK"), ConsoleForm());
}

namespace {

// A black-list row keyed by its name, or by its address when the name is empty; answers the
// box text when it was added.
QString AddBlackRow(const QByteArray &name, const QByteArray &address,
                    const QList<std::pair<const char *, QByteArray>> &values) {
    IConsoleWindow *console = Console();
    if (!console)
        return QString();
    if (!name.isEmpty())
        return AppendUnlessHeld(console->BTable(), "Name", name, values)
                   ? BoxText("User ", name, " Added OK")
                   : QString();
    if (!address.isEmpty())
        return AppendUnlessHeld(console->BTable(), "IP", address, values)
                   ? BoxText("IP ", address, " Added OK")
                   : QString();
    return QString();
}

} // namespace

void RAddBlack(TDM &, const TCommand &c) {
    const QString box = AddBlackRow(c.F[0], c.F[4],
                                    {{"Name", c.F[0]},
                                     {"RDate", c.F[1]},
                                     {"Group", c.F[2]},
                                     {"Room", c.F[3]},
                                     {"IP", c.F[4]},
                                     {"global", c.F[5]}});
    if (!box.isEmpty())
        boxes::OpenPlain(box, ConsoleForm());
}

void RGetBlack(TDM &, const TCommand &c) {
    AddBlackRow(c.F[0], c.F[1],
                {{"Name", c.F[0]},
                 {"IP", c.F[1]},
                 {"RDate", c.F[2]},
                 {"Group", c.F[3]},
                 {"Room", c.F[4]},
                 {"global", c.F[5]}});
}

void RDelBlack(TDM &, const TCommand &c) {
    IConsoleWindow *console = Console();
    if (!console)
        return;
    if (!c.F[0].isEmpty()) {
        if (DeleteIfHeld(console->BTable(), "Name", c.F[0]))
            boxes::OpenPlain(BoxText("User ", c.F[0], " Deleted OK"), ConsoleForm());
    } else if (!c.F[1].isEmpty()) {
        if (DeleteIfHeld(console->BTable(), "IP", c.F[1]))
            boxes::OpenPlain(BoxText("IP ", c.F[1], " Deleted OK"), ConsoleForm());
    }
}

namespace {

bool AddBanner(const TCommand &c) {
    IConsoleWindow *console = Console();
    return console && AppendUnlessHeld(console->BannerTable(), "Name", c.F[0],
                                       {{"Name", c.F[0]}, {"Code", c.F[1]}, {"RDate", c.F[2]}});
}

} // namespace

void RGetBanners(TDM &, const TCommand &c) { AddBanner(c); }

void RAddBanner(TDM &, const TCommand &c) {
    if (AddBanner(c))
        boxes::OpenPlain(BoxText("Banner ", c.F[0], " Added OK"), ConsoleForm());
}

void REditBanner(TDM &, const TCommand &c) {
    IConsoleWindow *console = Console();
    MemTable *banners = console ? console->BannerTable() : nullptr;
    if (!banners || !LocateKept(*banners, "Name", c.F[0]))
        return;
    banners->SetAsString("Name", c.F[0]);
    banners->SetAsString("Code", c.F[1]);
    banners->SetAsString("RDate", c.F[2]);
    boxes::OpenPlain(BoxText("Banner ", c.F[0], " Edited OK"), ConsoleForm());
}

void RDelBanner(TDM &, const TCommand &c) {
    IConsoleWindow *console = Console();
    if (console && DeleteIfHeld(console->BannerTable(), "Name", c.F[0]))
        boxes::OpenPlain(BoxText("Banner ", c.F[0], " Deleted OK"), ConsoleForm());
}

TColor DefaultNameSwatchColor(const QByteArray &iconNameField) {
    switch (SafeStrToInt(iconNameField)) {
    case 1:
        return RGBColor(252, 241, 5);
    case 2:
        return 0x00FFFF00;
    case 3:
        return 0x000000FF;
    default:
        return 0x0000FF00;
    }
}

void RGetAInfo(TDM &dm, const TCommand &c) {
    IConsoleWindow *console = Console();
    if (!console)
        return;
    const QByteArray &type = c.F[4], &expiry = c.F[5], &redDots = c.F[6], &state = c.F[7],
                     &nameColor = c.F[8], &icon = c.F[9], &boxColor = c.F[10];
    if (!type.isEmpty())
        console->SelectTypeBox(SafeStrToInt(type));
    if (expiry.size() >= 8)
        console->SelectExpiryBoxes(DayOfDateText(expiry), MonthOfDateText(expiry),
                                   YearIndexOfDateText(expiry));
    if (state.compare("OnLine", Qt::CaseInsensitive) == 0)
        console->SetStatText("OnLine", 0x008000);
    else
        console->SetStatText("OffLine", 0x0000FF);
    for (int i = 0; i < 4 && i < redDots.size(); ++i)
        console->SetRedDotBox(i, redDots[i] == '1');
    console->FillNameColorSwatch(nameColor.isEmpty() ? DefaultNameSwatchColor(icon)
                                                     : TColor(SafeStrToInt(nameColor)));
    console->SetCurrentIconName(QByteArray());
    if (!icon.isEmpty() && LocateKept(*dm.IconsTable, "iname", icon)) {
        console->SetCurrentIconName(icon);
        console->ShowIconSwatch(dm.IconsTable->AsString("bicon"));
    }
    console->FillBoxColorSwatch(boxColor.isEmpty() ? console->SectionColor()
                                                   : TColor(SafeStrToInt(boxColor)));
}

void RGetOnLineCount(TDM &, const TCommand &c) {
    if (IConsoleWindow *console = Console())
        console->SetOnlineCountText(Text(c.F[0]));
}

void UOL(TDM &dm, const TCommand &c) {
    dm.OULTable->AppendRecord({c.F[0], c.F[1], c.F[2], c.F[3]});
    if (auto *main = FindWindow<IMainWindow>(FormNames::MainForm))
        main->SetOnlineUsersText(QStringLiteral("Total: %1 users").arg(dm.OULTable->RecordCount()));
}

} // namespace dispatch
