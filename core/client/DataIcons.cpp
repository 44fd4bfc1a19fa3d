// The data module's icon caches: the icons kept in "Data\Icons" and "Data\RoomIcons", loaded at
// start-up, requested from the icon servers when the dispatcher names one that is missing, and
// stored and shown as each arrives.
#include "core/client/DataIcons.h"

#include "core/net/ComClient.h"
#include "core/client/Data.h"
#include "core/client/DataWindows.h"
#include "core/net/QelFileClient.h"
#include "core/client/pub.h"
#include "platform/vcl/Codec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const char *const kUserIconFolder = "Data\\Icons\\";
const char *const kRoomIconFolder = "Data\\RoomIcons\\";

QString CachePath(bool room, const QByteArray &name) {
    return ProgramPath(QString::fromLatin1(room ? kRoomIconFolder : kUserIconFolder) +
                       vcl::FromAnsi(name));
}

// A cache file to load at start-up, with the path the folder's listing found it at.
struct TCachedIcon {
    QByteArray Name;
    QString Path;
};

// The cache files to load at start-up: "*.bmp" (any case) under the size limit.
QList<TCachedIcon> CachedIcons(bool room) {
    QList<TCachedIcon> icons;
    const QString folder =
        ProgramPath(QString::fromLatin1(room ? kRoomIconFolder : kUserIconFolder));
    const QFileInfoList files = QDir(folder).entryInfoList(
        {QStringLiteral("*.bmp")}, QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &file : files) {
        const QByteArray name = vcl::ToAnsi(file.fileName());
        if (file.size() < kMaxIconBytes && IsPlainFileName(name) &&
            vcl::FromAnsi(name) == file.fileName())
            icons.append({name, file.filePath()});
    }
    return icons;
}

QByteArray ReadCacheFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.read(kMaxIconBytes);
}

} // namespace

QImage MaskedRoomPicture(const QImage &picture) {
    QImage out = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if ((line[x] | 0xFF000000) == kRoomMaskColor)
                line[x] = 0;
    }
    return out;
}

QImage RoomPictureFromIcon(const QImage &icon) {
    QImage canvas(kRoomPictureWidth, kRoomPictureHeight, QImage::Format_RGB32);
    canvas.fill(kRoomMaskColor);
    if (!icon.isNull()) {
        const QImage source = icon.convertToFormat(QImage::Format_RGB32);
        const QRgb transparent = source.pixel(0, 0);
        const int left = kRoomPictureWidth / 2 - source.width() / 2;
        const int top = kRoomPictureHeight / 2 - source.height() / 2;
        for (int y = 0; y < source.height(); ++y) {
            const int cy = top + y;
            if (cy < 0 || cy >= kRoomPictureHeight)
                continue;
            const auto *line = reinterpret_cast<const QRgb *>(source.constScanLine(y));
            for (int x = 0; x < source.width(); ++x) {
                const int cx = left + x;
                if (cx >= 0 && cx < kRoomPictureWidth && line[x] != transparent)
                    canvas.setPixel(cx, cy, line[x]);
            }
        }
    }
    return MaskedRoomPicture(canvas);
}

TQelFileClient *TDM::MakeIconClient(const char *name) {
    auto *client = new TQelFileClient(this);
    client->setObjectName(name);
    const QByteArray which(name);
    if (which == "IconClient")
        client->OnGetFile = [this](const QByteArray &id, const QByteArray &fnam,
                                   const QByteArray &mms) { IconClientGetFile(id, fnam, mms); };
    else if (which == "RIClient")
        client->OnGetFile = [this](const QByteArray &id, const QByteArray &fnam,
                                   const QByteArray &mms) { RIClientGetFile(id, fnam, mms); };
    // An icon too large to take would be refused again at every mention: it is not asked for
    // again in this run.
    const bool room = which == "RIClient";
    client->OnRefuseFile = [this, room](const QByteArray &, const QByteArray &fnam) {
        FRefusedIcons[room].insert(fnam.toLower());
    };
    return client;
}

void TDM::LoadIconCaches() {
    IconsTable->EmptyTable();
    // Each file is read at the path its listing gave: resolving its name again would look the
    // folder up once more for every cached icon.
    for (const TCachedIcon &icon : CachedIcons(false)) {
        IconsTable->Append();
        IconsTable->SetAsString("iname", icon.Name.toLower());
        IconsTable->SetAsString("bicon", ReadCacheFile(icon.Path));
    }
    for (const TCachedIcon &icon : CachedIcons(true)) {
        const int index = AddRoomPicture(ReadCacheFile(icon.Path));
        RIconsTable->Append();
        RIconsTable->SetAsString("iname", icon.Name.toLower());
        RIconsTable->SetAsInteger("listID", index);
    }
}

int TDM::AddRoomPicture(const QByteArray &bitmap) {
    // A file that is not a readable bitmap still gets its (blank) picture.
    RoomImages.append(RoomPictureFromIcon(QImage::fromData(bitmap, "BMP")));
    return int(RoomImages.size()) - 1;
}

void TDM::RequestIconFile(bool room, const QByteArray &name) {
    if (!IsPlainFileName(name))
        return;
    if (QFileInfo::exists(CachePath(room, name)) || FRefusedIcons[room].contains(name.toLower()))
        return;
    TQelFileClient *client = room ? RIClient : IconClient;
    client->Host = MainClient->Address().isEmpty() ? MainClient->Host() : MainClient->Address();
    client->Port = room ? ServerSettings.RoomIconPort : ServerSettings.UserIconPort;
    client->RequestFile("icon", name, name);
}

void TDM::IconClientGetFile(const QByteArray &, const QByteArray &fnam, const QByteArray &mms) {
    if (!IsPlainFileName(fnam))
        return;
    // A cache file that cannot be written was warned of: the icon still shows in this run.
    static_cast<void>(WriteFileBytes(CachePath(false, fnam), mms));
    if (!IconsTable->Locate("iname", fnam))
        IconsTable->Append();
    IconsTable->SetAsString("iname", fnam);
    IconsTable->SetAsString("bicon", mms);
    // The user lists' models follow IconsTable: their views draw the new icon.
}

void TDM::RIClientGetFile(const QByteArray &, const QByteArray &fnam, const QByteArray &mms) {
    if (!IsPlainFileName(fnam) || RIconsTable->Locate("iname", fnam))
        return;
    static_cast<void>(WriteFileBytes(CachePath(true, fnam), mms)); // warned, shown all the same
    const int index = AddRoomPicture(mms);
    RIconsTable->Append();
    RIconsTable->SetAsString("iname", fnam);
    RIconsTable->SetAsInteger("listID", index);

    auto *list = dynamic_cast<IRoomListWindow *>(Windows().Find(FormNames::MainForm));
    if (!list)
        return;
    MemTable *rooms = list->RoomsTable();
    if (rooms && list->RoomItemCount() > 0) {
        for (int item = 0; item < list->RoomItemCount(); ++item) {
            if (rooms->Locate("Name", list->RoomItemCaption(item)) &&
                rooms->AsString("RIcon") == fnam) {
                list->SetRoomItemImage(item, index);
                break;
            }
        }
    }
    list->RepaintRooms();
}
