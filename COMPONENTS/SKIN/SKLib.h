// TSKLib: the style source every skinned control draws from.
#pragma once

#include <QImage>
#include <QObject>
#include <array>

#include "COMPONENTS/SKIN/SKPublic.h"
#include "COMPONENTS/SKIN/SKThemes.h"

class TSKLib : public QObject {
    Q_OBJECT
public:
    enum TButtonState { bsNormal = 0, bsHover = 1, bsPressed = 2 };
    enum TTitleButton { tbMax = 0, tbMin = 1, tbClose = 2 };

    explicit TSKLib(QObject *owner = nullptr);

    TSKUIStyle MBStyle() const { return FMBStyle; }
    TSKUIStyle MTStyle() const { return FMTStyle; }

    // Stored colours; writing them directly recolours nothing (the setters do).
    TColor ButtonColor = 0;
    TColor TitleColor = 0;

    void SetMBStyle(TSKUIStyle style);
    void SetButtonColor(TColor colour);
    void SetMTStyle(TSKUIStyle style);
    void SetTitleColor(TColor colour);

    // Gives an 8-bit gray template the colour table of the colour, keeping its pixel indices.
    static void ColorizeBitmap(QImage &picture, TColor colour);

    const QImage &ButtonPicture(TButtonState state) const { return FButtons[state]; }
    // 0 left end, 1 middle, 2 right end.
    const QImage &TitlePicture(int part) const { return FTitle[part]; }
    const QImage &TitleButtonPicture(TTitleButton button, TButtonState state) const {
        return FTitleButtons[button][state];
    }
    // The style row the caption button's pictures came from.
    TSKUIStyle TitleButtonRow(TTitleButton button) const { return FTitleButtonRows[button]; }
    // WinXP caption buttons have their bottom-left pixel colour see-through.
    bool TitleButtonTransparent(TTitleButton button) const {
        return FTitleButtonRows[button] == TSKUIStyle::WinXP;
    }

    int TitleCornerSize() const { return FTitleCornerSize; }
    int FrameBorderWidth() const { return FFrameBorderWidth; }
    void SetFrameBorderWidth(int width) { FFrameBorderWidth = width; }

    void LoadTitleButton(TSKUIStyle style, TTitleButton button);

private:
    void RecolourButtons();

    TSKUIStyle FMBStyle = TSKUIStyle::DeepBlue;
    TSKUIStyle FMTStyle = TSKUIStyle::DeepBlue;
    std::array<QImage, 3> FButtons;
    std::array<QImage, 3> FTitle;
    std::array<std::array<QImage, 3>, 3> FTitleButtons;
    std::array<TSKUIStyle, 3> FTitleButtonRows{TSKUIStyle::DeepBlue, TSKUIStyle::DeepBlue,
                                               TSKUIStyle::DeepBlue};
    int FTitleCornerSize = 0;
    int FFrameBorderWidth = 0;
};
