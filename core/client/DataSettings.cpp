// The data module's settings and skin files, the header pages of the chat views, the apply-skin
// road, the browser, the bad-word check and the machine identifier.
#include "core/client/Boxes.h"
#include "core/client/BrowserAndWords.h"
#include "core/client/Data.h"
#include "core/client/DataWindows.h"
#include "core/client/SkinPicture.h"
#include "core/client/pub.h"
#include "platform/sysinfo/SysInfo.h"
#include "platform/vcl/Codec.h"
#include "platform/vcl/UrlOpener.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

namespace {

// The whole file; nothing when it is missing or cannot be read.
std::optional<QByteArray> ReadFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// Pictures from files are decoded within their bounds; one refused is no picture.
QImage DecodeBitmap(const QByteArray &bytes) {
    return bytes.isEmpty() ? QImage() : ReadSkinPicture(bytes).Picture;
}

// The picture as a bitmap file; nothing when it cannot be encoded.
std::optional<QByteArray> EncodeBitmap(const QImage &picture) {
    if (picture.isNull())
        return QByteArray();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "BMP") || bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

} // namespace

// ---- Font, chat colours ----

void TDM::ReadFontSettings() {
    const QString path = ProgramPath("data\\font.dat");
    if (!QFileInfo(path).isFile()) {
        Font = DefaultFontSettings();
        // Start-up shows no box: the warning names the file, and the defaults hold this run.
        static_cast<void>(WriteFileBytes(path, FontFileBytes(Font)));
    } else if (const std::optional<QByteArray> text = ReadFile(path)) {
        ReadFontFile(*text, Font);
    } else {
        Font = DefaultFontSettings(); // unreadable: the defaults, and the file is left alone
    }
    // CharsetFromName, for this data module.
    if (const int code = CharsetCodeOfName(Font.CharsetName); code >= 0)
        CharsetCode = code;
}

void TDM::LoadChatColors() {
    ChatTextColor = ChatNameColor = kDefaultChatColor;
    const std::optional<QByteArray> text = ReadFile(ProgramPath("Data\\chcol.dat"));
    if (!text)
        return;
    const TChatColors colors = ReadChatColorsFile(*text);
    ChatTextColor = colors.Text;
    ChatNameColor = colors.Name;
}

void TDM::SaveChatColors(TColor textColor, TColor nameColor) {
    ChatTextColor = textColor == 0 ? kDefaultChatColor : textColor;
    ChatNameColor = nameColor;
    // The user chose the colours: a failed write is told to the user.
    if (!WriteFileBytes(ProgramPath("Data\\chcol.dat"), ChatColorsFileBytes(textColor, nameColor)))
        ShowWriteFailure("Data\\chcol.dat");
}

int TDM::ChatColorIndex() const { return ColorGridIndex(ChatTextColor); }

// ---- Skin ----

void TDM::ReadSkinSettings() {
    const QString path = ProgramPath("Data\\def.skn");
    // A file that ends early leaves the defaults for what it lacks.
    Skin = TSkinSettings();
    if (QFileInfo(path).isFile()) {
        LoadSkinColors(path);
    } else {
        SkinBackground = QImage();
        SaveSkinColors(path);
    }
}

void TDM::LoadSkinColors(const QString &fileName) {
    if (!QFileInfo(fileName).isFile())
        return;
    const TWholeFile file = ReadWholeFile(fileName);
    if (file.Result != TFileRead::Ok) {
        qWarning("could not read the skin file %s", qPrintable(fileName));
        return;
    }
    TakeSkinFile(file.Bytes);
}

void TDM::TakeSkinFile(const QByteArray &bytes) {
    // A picture that cannot be decoded leaves no background.
    SkinBackground = DecodeBitmap(ReadSkinFile(bytes, Skin));
}

bool TDM::SaveSkinColors(const QString &fileName) {
    const std::optional<QByteArray> picture = EncodeBitmap(SkinBackground);
    if (!picture) {
        qWarning("could not write %s: the background picture could not be encoded",
                 qPrintable(fileName));
        return false;
    }
    return WriteFileBytes(fileName, SkinFileBytes(Skin, *picture));
}

void TDM::ApplySkinToStyleSource() {
    if (StyleSourceTakesSkin)
        StyleSourceTakesSkin(Skin);
}

void TDM::ApplySkinToForms() {
    ApplySkinToStyleSource();
    for (const char *name : {FormNames::SkinForm, FormNames::MainForm, FormNames::FirstForm,
                             FormNames::InfoForm, FormNames::ASD})
        if (auto *window = dynamic_cast<ISkinnedWindow *>(Windows().Find(name)))
            window->ApplySkin();
    // The open room and private windows follow the change too, each at once: the registries
    // name them, and they are found first so that nothing an apply-skin step does to a
    // registry changes which windows take it.
    QList<QPointer<QObject>> registered;
    for (MemTable *registry : {ChatFormTable, MsgFormTable}) {
        const int formName = registry->FieldIndex("FormName");
        for (int r = 0; r < registry->RecordCount(); ++r)
            registered.append(Windows().Find(QString::fromLatin1(registry->Text(r, formName))));
    }
    for (const QPointer<QObject> &object : registered)
        if (auto *window = dynamic_cast<ISkinnedWindow *>(object.data()))
            window->ApplySkin();
}

bool TDM::LoadLobbySkin(const QString &fileName) {
    if (!QFileInfo(fileName).isFile())
        return false;
    const TWholeFile file = ReadWholeFile(fileName);
    if (file.Result != TFileRead::Ok)
        return false;
    const std::optional<TLobbySkin> skin = ReadLobbySkinFile(file.Bytes);
    if (!skin)
        return false; // too short for its sizes: nothing of it is applied
    TLobbySkinLook look;
    for (int i = 0; i < kLobbySkinPictures; ++i)
        look.Sizes[i] = skin->Sizes[i];
    for (int i = 0; i < skin->PictureCount; ++i)
        look.Glyphs[i] = DecodeBitmap(skin->Pictures[i]);
    look.GlyphCount = skin->PictureCount;
    if (auto *main = dynamic_cast<ILobbySkinWindow *>(Windows().Find(FormNames::MainForm)))
        main->SetLobbySkin(look);
    return true;
}

QString TDM::LobbySkinPath() const {
    const std::optional<QByteArray> text = ReadFile(ProgramPath("Data\\lobsk.dat"));
    return text ? QFile::decodeName(LobbySkinPathFromFile(*text)) : QString();
}

bool TDM::SaveLobbySkinPath(const QString &path) {
    return WriteFileBytes(ProgramPath("Data\\lobsk.dat"),
                          LobbySkinPathFileBytes(QFile::encodeName(path)));
}

void TDM::RewriteHtmlHeaders() {
    // Start-up shows no box: each failed write was warned of, naming its page.
    for (const char *name : {"Data\\msg.html", "Data\\chat.html"})
        static_cast<void>(WriteFileBytes(ProgramPath(name), HeaderPageBytes(ChatBackground)));
    auto rewrite = [this](const QString &name) {
        const QString path = ProgramPath(name);
        if (!QFileInfo(path).isFile())
            return;
        if (const std::optional<QByteArray> page = ReadFile(path))
            static_cast<void>(WriteFileBytes(path, RewriteHeaderPage(*page, ChatBackground)));
    };
    rewrite("Data\\smile.html");
    for (int n = 1; n <= 20; ++n)
        rewrite(QString("Data\\%1.html").arg(n));
}

// ---- Browser and bad words ----

void TDM::DetectBrowser() {
    // The default browser's open command lives in the Windows registry; this desktop has none,
    // so the kind is the one for an unknown browser and addresses go to the desktop's handler.
    BrowserKind = BrowserKindFromCommand(QByteArray());
}

bool TDM::OpenUrl(const QByteArray &address) {
    if (address.isEmpty())
        return false;
    // A named browser would be asked over a browser conversation first; there is none on this
    // desktop, so every address takes the fallback: the desktop's handler.
    return vcl::OpenUrl(vcl::FromAnsi(address));
}

bool TDM::CheckBadWords(const QByteArray &text) {
    if (FindBadWord(BadWords, text) < 0)
        return true;
    // The refusal is the answer; the box only tells the user, so it need not hold the caller.
    boxes::OpenPlain("We don't like bad words in our chat! Be careful!");
    return false;
}

void TDM::AddBadWord(const QByteArray &word) { ::AddBadWord(BadWords, word); }

// ---- Machine identifier ----

QByteArray TDM::GetMachineId() {
    MInfo->Refresh();
    return sysinfo::MachineIdText(MInfo->Facts());
}

QByteArray TDM::GetMacText() { return MInfo->MacText(); }
