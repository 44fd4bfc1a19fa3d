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

    TSKUIStyle MBStyle() const { return MBStyle_; }
    TSKUIStyle MTStyle() const { return MTStyle_; }

    // Stored colours; writing them directly recolours nothing (the setters do).
    TColor ButtonColor = 0;
    TColor TitleColor = 0;

    void SetMBStyle(TSKUIStyle style);
    void SetButtonColor(TColor colour);
    void SetMTStyle(TSKUIStyle style);
    void SetTitleColor(TColor colour);

    // Gives an 8-bit gray template the colour table of the colour, keeping its pixel indices.
    static void ColorizeBitmap(QImage &picture, TColor colour);

    const QImage &ButtonPicture(TButtonState state) const { return Buttons_[state]; }
    // 0 left end, 1 middle, 2 right end.
    const QImage &TitlePicture(int part) const { return Title_[part]; }
    const QImage &TitleButtonPicture(TTitleButton button, TButtonState state) const {
        return TitleButtons_[button][state];
    }
    // The style row the caption button's pictures came from.
    TSKUIStyle TitleButtonRow(TTitleButton button) const { return TitleButtonRows_[button]; }
    // WinXP caption buttons have their bottom-left pixel colour see-through.
    bool TitleButtonTransparent(TTitleButton button) const {
        return TitleButtonRows_[button] == TSKUIStyle::WinXP;
    }

    int TitleCornerSize() const { return TitleCornerSize_; }
    int FrameBorderWidth() const { return FrameBorderWidth_; }
    void SetFrameBorderWidth(int width) { FrameBorderWidth_ = width; }

    void LoadTitleButton(TSKUIStyle style, TTitleButton button);

private:
    void RecolourButtons();

    TSKUIStyle MBStyle_ = TSKUIStyle::DeepBlue;
    TSKUIStyle MTStyle_ = TSKUIStyle::DeepBlue;
    std::array<QImage, 3> Buttons_;
    std::array<QImage, 3> Title_;
    std::array<std::array<QImage, 3>, 3> TitleButtons_;
    std::array<TSKUIStyle, 3> TitleButtonRows_{TSKUIStyle::DeepBlue, TSKUIStyle::DeepBlue,
                                               TSKUIStyle::DeepBlue};
    int TitleCornerSize_ = 0;
    int FrameBorderWidth_ = 0;
};
