// TSKComboBox: a combo box with a flat frame and its own drop button and arrow.
#pragma once

#include <QComboBox>
#include <QPolygon>

#include <functional>

#include "COMPONENTS/SKIN/SKPublic.h"
#include "COMPONENTS/SKIN/SKThemes.h"

class TSKComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TSKComboBox(QWidget *owner = nullptr);

    TSKUIStyle UIStyle() const { return FUIStyle; }
    void SetUIStyle(TSKUIStyle style);
    TColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(TColor colour);
    TColor ArrowColor() const { return FArrowColor; }
    void SetArrowColor(TColor colour);
    TColor ButtonColor() const { return FButtonColor; }
    void SetButtonColor(TColor colour);
    TColor Color() const;
    void SetColor(TColor colour);

    // The drop button's rectangle as the style reports it.
    QRect ButtonRect() const;
    // The arrow below the button's middle: (X, Y), (X + 6, Y), (X + 3, Y + 3).
    static QPolygon ArrowTriangle(const QRect &button);

    // Runs when the drop-down list closes, chosen or not, once the item clicked in it has become
    // the box's choice. Qt also closes the list whenever the box hides, open or not: only a list
    // that was open has a close-up. The handler keeps its own exceptions.
    std::function<void()> OnCloseUp;

    void showPopup() override;
    void hidePopup() override;

protected:
    void paintEvent(QPaintEvent *) override;
    void changeEvent(QEvent *e) override;

private:
    // The drop-down list takes the box's field and text colours and its font, as the platform's
    // combo box does (the style would draw it as a menu, in the menu's colours).
    void ApplyListLook();

    TSKUIStyle FUIStyle = TSKUIStyle::DeepBlue;
    TColor FBorderColor = 0, FArrowColor = 0, FButtonColor = 0;
    bool FListOpen = false;
};
