// TSKEdit: a one-line edit with a flat two-colour frame.
#pragma once

#include <QLineEdit>

#include "COMPONENTS/SKIN/SKPublic.h"

class TSKEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TSKEdit(QWidget *owner = nullptr);
    TColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(TColor colour);
    // The edit's own colour (its base), drawn as the frame's inner line.
    TColor Color() const;
    void SetColor(TColor colour);

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    TColor FBorderColor = 0;
};
