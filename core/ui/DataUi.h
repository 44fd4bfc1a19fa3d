// The data module's parts that need windows: the tray icon with its menu, the shared style
// source SLib and the program's sounds (the hidden resource form's player), added to every data
// module made after InstallUiLayer; and the window registry over the application's top-level
// widgets.
#pragma once

#include "core/client/Data.h"

#include <QObject>

class QAction;
class QMenu;
class QSystemTrayIcon;

// The program's icon in the notification area: its menu MainPopup holds Show1 "Show", Hide1
// "Hide" and Close1 "Close", which run the data module's Show1Click, Hide1Click and Close1Click;
// a click on the icon runs TrayIconClick.
class TTrayIcon : public QObject, public ITrayIcon {
    Q_OBJECT
public:
    explicit TTrayIcon(TDM &dm);
    ~TTrayIcon() override;

    void SetIconFile(const QString &path) override;
    void SetHint(const QString &hint) override;
    void Show() override;

    QSystemTrayIcon *TrayIcon;
    QMenu *MainPopup;
    QAction *Show1;
    QAction *Hide1;
    QAction *Close1;
};

// The tray icon of the data module; null when the ui layer did not make it.
TTrayIcon *TrayIconOf(const TDM &dm);

// SLib takes the skin: the buttons colour is written into its stored ButtonColor, then the
// buttons style and colour are set; the border colour into its stored TitleColor, then the main
// style and the title colour.
void StyleSourceTakesSkin(TSKLib &lib, const TSkinSettings &skin);

// Installs the window registry over the top-level widgets, and the tray icon, SLib and the sounds
// for every data module made from now on. The program main (and every test program with windows)
// calls it once, before the data module is made.
void InstallUiLayer();
