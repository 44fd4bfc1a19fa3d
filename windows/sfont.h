// The chat font dialog: the user picks the font that outgoing chat lines name and the composers
// show. "Apply" sets the data module's chat font name and gives it to the composers of the main
// window and of every open room and private-message window (IChatFontWindow); lines already
// shown keep their fonts. The choice lasts until the program ends. One at a time: the "F"
// buttons show the open one or make a new one (ShowSFontForm); closing frees it.
#pragma once

#include "core/client/DataWindows.h"
#include "core/ui/First.h"

#include <QStringList>
#include <QWidget>

class QLabel;
class TSKButton;
class TSKComboBox;
class TSKForm;

namespace sfont {

// The installed fonts the dialog offers: the families the system can scale smoothly (outline
// fonts; bitmap fonts are left out), in the font database's order.
QStringList ScalableFontNames();
// The position of the name in the list, compared without regard to case; -1 when absent.
int FontIndex(const QStringList &names, const QString &name);

} // namespace sfont

class TSFontForm : public QWidget, public ISkinnedWindow {
    Q_OBJECT
public:
    // FormCreate: registered under FormNames::SFontForm; frees itself when closed.
    explicit TSFontForm(QWidget *parent = nullptr);
    ~TSFontForm() override;

    void ApplySkin() override;
    void ApplySkin(const TWindowLook &look);
    void CloseButClick();
    void OkButClick();

    TSKForm *Frame = nullptr;
    QLabel *Label1 = nullptr;
    TSKComboBox *FontBox = nullptr;
    TSKButton *CloseBut = nullptr;
    TSKButton *OkBut = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormShow();
};

// The font dialog: the open one, or a new one; shown and brought to the front.
TSFontForm *ShowSFontForm();
