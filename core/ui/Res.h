// The hidden main form: never shown; closing it ends the program. It plays the program's sounds
// and holds the status pictures that the user lists draw.
#pragma once

#include <QPixmap>
#include <QWidget>

class TResForm : public QWidget {
    Q_OBJECT
public:
    explicit TResForm(QWidget *parent = nullptr);

    // Plays "Data\<name>" under the program folder when that file exists.
    void PlaySoundFile(const QString &name);

    QPixmap handim;    // raised hand
    QPixmap AFKImage;  // away
    QPixmap SCapImage; // sound
    QPixmap VCapImage; // camera

protected:
    void closeEvent(QCloseEvent *event) override;
};

extern TResForm *ResForm;
