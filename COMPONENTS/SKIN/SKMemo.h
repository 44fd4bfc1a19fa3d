// TSKMemo: a multi-line edit with a flat two-colour frame.
#pragma once

#include <QPlainTextEdit>

#include "COMPONENTS/SKIN/SKPublic.h"

class TSKMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TSKMemo(QWidget *owner = nullptr);
    TColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(TColor colour);
    TColor Color() const;
    void SetColor(TColor colour);

protected:
    bool event(QEvent *e) override;

private:
    TColor FBorderColor = 0;
};
