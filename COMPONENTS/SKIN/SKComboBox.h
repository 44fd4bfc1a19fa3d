// TSKComboBox: a combo box with a flat frame and its own drop button and arrow.
#pragma once

#include <QComboBox>
#include <QPolygon>

#include "COMPONENTS/SKIN/SKPublic.h"
#include "COMPONENTS/SKIN/SKThemes.h"

class TSKComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TSKComboBox(QWidget *owner = nullptr);

    TSKUIStyle UIStyle() const { return UIStyle_; }
    void SetUIStyle(TSKUIStyle style);
    TColor BorderColor() const { return BorderColor_; }
    void SetBorderColor(TColor colour);
    TColor ArrowColor() const { return ArrowColor_; }
    void SetArrowColor(TColor colour);
    TColor ButtonColor() const { return ButtonColor_; }
    void SetButtonColor(TColor colour);
    TColor Color() const;
    void SetColor(TColor colour);

    // The drop button's rectangle as the style reports it.
    QRect ButtonRect() const;
    // The arrow below the button's middle: (X, Y), (X + 6, Y), (X + 3, Y + 3).
    static QPolygon ArrowTriangle(const QRect &button);

protected:
    void paintEvent(QPaintEvent *) override;
    void changeEvent(QEvent *e) override;

private:
    TSKUIStyle UIStyle_ = TSKUIStyle::DeepBlue;
    TColor BorderColor_ = 0, ArrowColor_ = 0, ButtonColor_ = 0;
};
