// The room window's viewer slots: the picture of a watched user's last frame, stretched to the
// slot, and the drop-down box that chooses the user, which reports its close-up.
#pragma once

#include "COMPONENTS/SKIN/SKComboBox.h"

#include <QImage>
#include <QWidget>

#include <functional>

class TCamImage : public QWidget {
    Q_OBJECT
public:
    explicit TCamImage(QWidget *parent = nullptr);
    const QImage &Picture() const { return FPicture; }
    void SetPicture(const QImage &picture);
    void Clear();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage FPicture;
};

class TCamBox : public TSKComboBox {
    Q_OBJECT
public:
    explicit TCamBox(QWidget *parent = nullptr);
    // Runs when the drop-down list closes, chosen or not.
    std::function<void()> OnCloseUp;
    void hidePopup() override;
};
