// The room window's viewer slots: the picture of a watched user's last frame, stretched to the
// slot, and the drop-down box that chooses the user, which reports its close-up.
//
// A slot holds its picture at its own size, scaled once when the frame arrives (and again when the
// slot changes size), so that painting only copies it and no slot keeps more than it shows.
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
    // The picture's size in device pixels: the slot's while it shows, else the least size a slot
    // has (the viewer panel hidden: its slots are not laid out yet).
    QSize PictureSize() const;
    // Takes the frame stretched to PictureSize().
    void SetPicture(const QImage &picture);
    void Clear();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void FitPicture();
    QImage FPicture;
};

class TCamBox : public TSKComboBox {
    Q_OBJECT
public:
    explicit TCamBox(QWidget *parent = nullptr);
};
