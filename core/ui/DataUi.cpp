/*
 * Supplies the data module's user-interface parts: a tray icon with its menu, a skin source and a
 * sound callback. InstallUiLayer registers AddUiParts, which fills a TDM's pointers and callbacks.
 * Menu and tray clicks then run the module's click methods under GuardHandler, and skin settings
 * reach the library through StyleSourceTakesSkin.
 */
#include "core/ui/DataUi.h"

#include "COMPONENTS/SKIN/SKLib.h"
#include "core/client/pub.h"
#include "core/ui/Res.h"
#include "core/ui/WidgetRegistry.h"
#include "core/wire/Guard.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>

namespace {

// A handler for a Qt connection that runs the work under the one guard.
template <class F> auto Guarded(const char *where, F work) {
    // The handler copies both, but where is only a pointer, so its text must outlive the
    // connection; the callers pass literals.
    return [where, work] { GuardHandler(where, work); };
}

// The built-in tray icon: a drawing of our own.
QIcon DefaultTrayIcon() {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(30, 60, 120), 2));
    p.setBrush(QColor(70, 130, 220));
    p.drawRoundedRect(QRectF(3, 4, 26, 18), 5, 5);
    // The tail starts at y 21, inside the body that ends at 4 + 18 = 22, so no gap shows between
    // them.
    p.drawPolygon(QPolygonF({QPointF(9, 21), QPointF(9, 29), QPointF(16, 21)}));
    p.setPen(QPen(Qt::white, 2.5));
    p.drawLine(QPointF(10, 10), QPointF(22, 10));
    p.drawLine(QPointF(16, 10), QPointF(16, 18));
    return QIcon(pm);
}

void AddUiParts(TDM &dm) {
    dm.Tray = new TTrayIcon(dm);

    dm.SLib = new TSKLib(&dm);
    dm.SLib->setObjectName("SLib");
    dm.SLib->SetMBStyle(TSKUIStyle::Protein);
    dm.SLib->SetMTStyle(TSKUIStyle::DeepBlue);
    dm.SLib->SetTitleColor(clSilver);
    dm.SLib->SetButtonColor(clSilver);
    // The QPointer turns a call made after the library's deletion into a no-op.
    dm.StyleSourceTakesSkin = [lib = QPointer<TSKLib>(dm.SLib)](const TSkinSettings &skin) {
        if (lib)
            StyleSourceTakesSkin(*lib, skin);
    };

    dm.PlaySoundFile = [](const QString &name) {
        // Tested at each call, so a sound requested while ResForm is null is dropped.
        if (ResForm)
            ResForm->PlaySoundFile(name);
    };
}

} // namespace

TTrayIcon::TTrayIcon(TDM &dm) : QObject(&dm) {
    setObjectName("Tray");
    MainPopup = new QMenu();
    MainPopup->setObjectName("MainPopup");
    Show1 = MainPopup->addAction("Show");
    Show1->setObjectName("Show1");
    Hide1 = MainPopup->addAction("Hide");
    Hide1->setObjectName("Hide1");
    Close1 = MainPopup->addAction("Close");
    Close1->setObjectName("Close1");
    // With dm as context object, Qt drops these connections when it is destroyed, along with the
    // reference they captured.
    connect(Show1, &QAction::triggered, &dm, Guarded("tray menu Show", [&dm] { dm.Show1Click(); }));
    connect(Hide1, &QAction::triggered, &dm, Guarded("tray menu Hide", [&dm] { dm.Hide1Click(); }));
    connect(Close1, &QAction::triggered, &dm,
            Guarded("tray menu Close", [&dm] { dm.Close1Click(); }));

    TrayIcon = new QSystemTrayIcon(this);
    TrayIcon->setObjectName("TrayIcon");
    TrayIcon->setIcon(DefaultTrayIcon());
    TrayIcon->setContextMenu(MainPopup);
    connect(TrayIcon, &QSystemTrayIcon::activated, &dm,
            [&dm](QSystemTrayIcon::ActivationReason reason) {
                // Double clicks, middle clicks and context-menu requests carry other reasons and
                // are ignored here.
                if (reason == QSystemTrayIcon::Trigger)
                    GuardHandler("tray icon click", [&dm] { dm.TrayIconClick(); });
            });
}

TTrayIcon::~TTrayIcon() {
    delete MainPopup; // a menu has no parent widget
}

void TTrayIcon::SetIconFile(const QString &path) {
    const QIcon icon(path);
    if (!icon.isNull())
        TrayIcon->setIcon(icon);
}

void TTrayIcon::SetHint(const QString &hint) { TrayIcon->setToolTip(hint); }

void TTrayIcon::Show() { TrayIcon->show(); }

// Yields null when dm.Tray is null or holds another type, so callers have to check.
TTrayIcon *TrayIconOf(const TDM &dm) { return dynamic_cast<TTrayIcon *>(dm.Tray); }

void StyleSourceTakesSkin(TSKLib &lib, const TSkinSettings &skin) {
    // The stored colour first, so that it holds whatever the current style; then each style
    // before its colour: a style loads fresh pictures, and its colour setter colours them last.
    lib.ButtonColor = skin.ButtonsColor;
    lib.SetMBStyle(SkinStyleFromByte(skin.ButtonsStyleCode));
    lib.SetButtonColor(skin.ButtonsColor);
    lib.TitleColor = skin.BorderColor;
    lib.SetMTStyle(SkinStyleFromByte(skin.MainStyleCode));
    lib.SetTitleColor(skin.BorderColor);
}

void InstallUiLayer() {
    // Static because only its address is handed over; a repeated call installs the same object
    // again.
    static TWidgetRegistry registry;
    InstallWindowRegistry(&registry);
    InstallDataModuleParts(&AddUiParts);
}
