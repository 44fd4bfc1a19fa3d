// The user information window: a user's name, country, gender, age and description. Another
// user's are shown read-only; the own account's are shown in edit fields with the password, and
// "OK" sends the changes as SetInfo. The dispatcher makes the window on the server's answer to
// GetInfo (TDM::CreateInfoWindow) and fills it through IInfoWindow; a later answer refills the
// open window. Closing frees it, so the next answer starts from the read-only panel again.
#pragma once

#include "core/client/DataWindows.h"
#include "core/ui/First.h"

#include <QByteArray>
#include <QString>
#include <QWidget>

class QLabel;
class TSKButton;
class TSKComboBox;
class TSKEdit;
class TSKForm;
class TSKMemo;
class TSKPanel;

namespace info {

// "OK" of the own account sends nothing while the name or the password is empty.
bool OwnInfoComplete(const QString &name, const QString &password);
// SetInfo: own name, the new name, the country code, the gender word (empty, "Male" or
// "Female"), age, password, about text (its lines ending in CR LF).
QByteArray SetInfoCommand(const QByteArray &ownName, const QString &name,
                          const QByteArray &countryCode, const QString &sex, const QString &age,
                          const QString &password, const QString &about);

} // namespace info

class TInfoForm : public QWidget, public IInfoWindow, public ISkinnedWindow {
    Q_OBJECT
public:
    // FormCreate: registered under FormNames::InfoForm; frees itself when closed.
    explicit TInfoForm(QWidget *parent = nullptr);
    ~TInfoForm() override;

    // IInfoWindow.
    void SetFrameCaption(const QString &caption) override;
    void ShowUserInfo(const QString &name, const QString &countryName, const QString &sex,
                      const QString &age, const QString &about) override;
    void ShowOwnInfo(const QString &name, int countryIndex, int sexIndex, const QString &age,
                     const QString &about, const QString &password) override;

    void ApplySkin() override;
    void ApplySkin(const TWindowLook &look);
    void OKButClick();
    void MyButClick();

    TSKForm *Frame = nullptr;
    // Another user's information, read-only.
    TSKPanel *SKPanel1 = nullptr;
    QLabel *NameTLabel = nullptr;
    QLabel *CountryTLabel = nullptr;
    QLabel *SexTLabel = nullptr;
    QLabel *AgeTLabel = nullptr;
    QLabel *Label7 = nullptr;
    QLabel *NameLabel = nullptr;
    QLabel *CountryLabel = nullptr;
    QLabel *SexLabel = nullptr;
    QLabel *AgeLabel = nullptr;
    TSKMemo *AboutMemo1 = nullptr;
    TSKButton *OKBut = nullptr;
    // The own account, editable.
    TSKPanel *MyPanel = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QLabel *Label5 = nullptr;
    QLabel *Label6 = nullptr;
    TSKEdit *NameEdit = nullptr;
    TSKComboBox *CountryBox = nullptr;
    TSKComboBox *SexBox = nullptr;
    TSKEdit *AgeEdit = nullptr;
    TSKEdit *PassEdit = nullptr;
    TSKMemo *AboutMemo = nullptr;
    TSKButton *MyBut = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    // The panels fill the window's body; the memos and buttons keep to its bottom.
    void PlacePanels();
};
