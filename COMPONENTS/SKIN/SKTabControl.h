// TSKTab and TSKTabControl: a strip of skinned tabs over a framed area.
#pragma once

#include <QFont>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <array>

#include "COMPONENTS/SKIN/SKPublic.h"
#include "COMPONENTS/SKIN/SKThemes.h"

class TSKTab;

// The tab strip, aligned to the top of its tab control.
class TSKTabControlTopPanel : public QWidget {
    Q_OBJECT
public:
    explicit TSKTabControlTopPanel(TSKTab *control);

    TSKUIStyle UIStyle() const { return UIStyle_; }
    void SetUIStyle(TSKUIStyle style);
    QStringList Tabs() const { return Tabs_; }
    void SetTabs(const QStringList &tabs);
    int TabIndex() const { return TabIndex_; }
    void SetTabIndex(int index);
    int LeftMargin() const { return LeftMargin_; }
    void SetLeftMargin(int margin);
    TColor Color = 0;
    int StripHeight() const { return StripHeight_; }
    int TabHeight() const { return TabHeight_; }
    // Widths remembered by the last paint for the first 63 tabs; entry 63 stays 0.
    const std::array<int, 64> &TabWidths() const { return Widths_; }

    static int TabWidth(const QString &text, const QFontMetrics &fm);
    // The tab under (x, y) by the remembered widths, -1 for none: strictly inside a span.
    static int HitTab(const std::array<int, 64> &widths, int leftMargin, int tabHeight, int x,
                      int y);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;

private:
    friend class TSKTab;
    QPointer<TSKTab> Control_;
    TSKUIStyle UIStyle_ = TSKUIStyle::DeepBlue;
    QStringList Tabs_{QStringLiteral("Tab1")};
    int TabIndex_ = 0;
    int LeftMargin_ = 10;
    QByteArray Active_, Inactive_, Line_;
    std::array<int, 64> Widths_{};
    int TabHeight_ = 0;
    int StripHeight_ = 22;
};

class TSKTab : public QWidget {
    Q_OBJECT
public:
    explicit TSKTab(QWidget *owner = nullptr, TSKTabControlTopPanel *strip = nullptr);

    TSKUIStyle UIStyle() const { return UIStyle_; }
    void SetUIStyle(TSKUIStyle style);
    int LeftMargin() const { return Strip_->LeftMargin(); }
    void SetLeftMargin(int margin) { Strip_->SetLeftMargin(margin); }
    TColor BorderColor() const { return BorderColor_; }
    void SetBorderColor(TColor colour);
    TColor Color() const;
    void SetColor(TColor colour);
    bool ParentColor() const { return ParentColor_; }
    void SetParentColor(bool on);
    const QFont &TabFont() const { return TabFont_; }
    void SetTabFont(const QFont &font);
    bool Locked = false;
    // While loading, OnTabActive is not fired.
    void SetLoading(bool loading) { Loading_ = loading; }
    bool Loading() const { return Loading_; }

    virtual void SetTabIndex(int index);
    virtual void TabChanged(int index);
    TSKTabControlTopPanel *Strip() const { return Strip_; }

signals:
    void OnTabActive(QObject *sender, int index);

protected:
    virtual void BorderColorChanged() {}
    virtual void ApplyUIStyle(TSKUIStyle) {}
    virtual void ColorChanged() {}
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void changeEvent(QEvent *e) override;
    friend class TSKTabControlTopPanel;
    void StripHeightChanged();

    TSKTabControlTopPanel *Strip_;

private:
    TSKUIStyle UIStyle_ = TSKUIStyle::DeepBlue;
    TColor BorderColor_ = 0;
    TColor Color_ = clWhite;
    bool ParentColor_ = false;
    QFont TabFont_;
    bool Loading_ = false;
};

class TSKTabControl : public TSKTab {
    Q_OBJECT
public:
    explicit TSKTabControl(QWidget *owner = nullptr);
    QStringList Tabs() const { return Strip_->Tabs(); }
    void SetTabs(const QStringList &tabs) { Strip_->SetTabs(tabs); }
    int TabIndex() const { return Strip_->TabIndex(); }
};
