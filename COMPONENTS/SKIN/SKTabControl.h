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

    TSKUIStyle UIStyle() const { return FUIStyle; }
    void SetUIStyle(TSKUIStyle style);
    QStringList Tabs() const { return FTabs; }
    void SetTabs(const QStringList &tabs);
    int TabIndex() const { return FTabIndex; }
    void SetTabIndex(int index);
    int LeftMargin() const { return FLeftMargin; }
    void SetLeftMargin(int margin);
    TColor Color = 0;
    int StripHeight() const { return FStripHeight; }
    int TabHeight() const { return FTabHeight; }
    // Widths of the first 63 tabs, remembered when the tabs or the font change and at each
    // paint; entry 63 stays 0, and so do the entries of tabs that no longer exist.
    const std::array<int, 64> &TabWidths() const { return FWidths; }

    static int TabWidth(const QString &text, const QFontMetrics &fm);
    // The tab under (x, y) by the remembered widths, -1 for none: strictly inside a span.
    static int HitTab(const std::array<int, 64> &widths, int leftMargin, int tabHeight, int x,
                      int y);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;

private:
    friend class TSKTab;
    QFont TabFont() const;
    // The widths of the current tabs in the current tab font; 0 for every other entry.
    void RememberWidths();
    QPointer<TSKTab> FControl;
    TSKUIStyle FUIStyle = TSKUIStyle::DeepBlue;
    QStringList FTabs{QStringLiteral("Tab1")};
    int FTabIndex = 0;
    int FLeftMargin = 10;
    QByteArray FActive, FInactive, FLine;
    std::array<int, 64> FWidths{};
    int FTabHeight = 0;
    int FStripHeight = 22;
};

class TSKTab : public QWidget {
    Q_OBJECT
public:
    explicit TSKTab(QWidget *owner = nullptr, TSKTabControlTopPanel *strip = nullptr);

    TSKUIStyle UIStyle() const { return FUIStyle; }
    void SetUIStyle(TSKUIStyle style);
    int LeftMargin() const { return FStrip->LeftMargin(); }
    void SetLeftMargin(int margin) { FStrip->SetLeftMargin(margin); }
    TColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(TColor colour);
    TColor Color() const;
    void SetColor(TColor colour);
    bool ParentColor() const { return FParentColor; }
    void SetParentColor(bool on);
    const QFont &TabFont() const { return FTabFont; }
    void SetTabFont(const QFont &font);
    bool Locked = false;
    // While loading, OnTabActive is not fired.
    void SetLoading(bool loading) { FLoading = loading; }
    bool Loading() const { return FLoading; }

    virtual void SetTabIndex(int index);
    virtual void TabChanged(int index);
    TSKTabControlTopPanel *Strip() const { return FStrip; }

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

    TSKTabControlTopPanel *FStrip;

private:
    TSKUIStyle FUIStyle = TSKUIStyle::DeepBlue;
    TColor FBorderColor = 0;
    TColor FColor = clWhite;
    bool FParentColor = false;
    QFont FTabFont;
    bool FLoading = false;
};

class TSKTabControl : public TSKTab {
    Q_OBJECT
public:
    explicit TSKTabControl(QWidget *owner = nullptr);
    QStringList Tabs() const { return FStrip->Tabs(); }
    void SetTabs(const QStringList &tabs) { FStrip->SetTabs(tabs); }
    int TabIndex() const { return FStrip->TabIndex(); }
};
