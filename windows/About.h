// The about box: the program's version and two pictures. One at a time: the main window's
// "About" command shows the open one or makes a new one (ShowAboutForm); closing frees it.
#pragma once

#include "core/client/DataWindows.h"
#include "core/ui/First.h"

#include <QImage>
#include <QWidget>

class QLabel;
class TSKButton;
class TSKForm;
class TSKPanel;

class TAboutForm : public QWidget, public ISkinnedWindow {
    Q_OBJECT
public:
    // FormCreate: registered under FormNames::AboutForm; frees itself when closed.
    explicit TAboutForm(QWidget *parent = nullptr);
    ~TAboutForm() override;

    void ApplySkin() override;
    void ApplySkin(const TWindowLook &look);
    void OKButClick();

    // The two pictures of the box (85 by 78 and 152 by 46), drawn by the program.
    static QImage Picture1();
    static QImage Picture2();

    TSKForm *Frame = nullptr;
    TSKPanel *ImagePanel = nullptr;
    QLabel *Image1 = nullptr;
    QLabel *Image2 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    TSKButton *OKBut = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormShow();
};

// The about box: the open one, or a new one; shown and brought to the front.
TAboutForm *ShowAboutForm();
