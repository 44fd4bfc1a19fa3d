// TSKPageControl and TSKTabSheet: skinned tabs with one page each.
#pragma once

#include <QList>
#include <QPointer>

#include "COMPONENTS/SKIN/SKTabControl.h"

class TSKPageControl;

class TSKPageControlTopPanel : public TSKTabControlTopPanel {
    Q_OBJECT
public:
    using TSKTabControlTopPanel::TSKTabControlTopPanel;
};

class TSKTabSheet : public QWidget {
    Q_OBJECT
public:
    // A sheet made with a page control as its parent joins that control's pages.
    explicit TSKTabSheet(QWidget *parent = nullptr);
    ~TSKTabSheet() override;

    int PageIndex() const { return PageIndex_; }
    void SetPageIndex(int index);
    QString Caption() const { return Caption_; }
    void SetCaption(const QString &caption);
    TColor Color() const { return Color_; }
    void SetColor(TColor colour);
    TColor BorderColor() const { return BorderColor_; }
    void SetBorderColor(TColor colour);
    TSKPageControl *PageControl() const { return PageControl_; }
    // Stored "PageControl": the name of the page control among the window's components.
    void SetPageControlName(const QString &name);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    friend class TSKPageControl;
    QPointer<TSKPageControl> PageControl_;
    int PageIndex_ = -1;
    QString Caption_ = QStringLiteral(" ");
    TColor Color_ = clWhite;
    TColor BorderColor_ = 0;
};

class TSKPageControl : public TSKTab {
    Q_OBJECT
public:
    explicit TSKPageControl(QWidget *owner = nullptr);
    ~TSKPageControl() override;

    TSKTabSheet *ActivePage() const { return ActivePage_; }
    void SetActivePage(TSKTabSheet *page);
    QList<TSKTabSheet *> Pages() const;
    int PageCount() const { return int(Pages_.size()); }
    // Stored "Pages": the page components' names in page order.
    QStringList StoredPageNames;

    void AddSheet(TSKTabSheet *page);
    void RemoveSheet(TSKTabSheet *page);
    void SelectPage(int index);
    void MovePage(TSKTabSheet *page, int index);
    void SortByStoredNames();
    void TabChanged(int index) override;

protected:
    void BorderColorChanged() override;
    void ApplyUIStyle(TSKUIStyle style) override;
    void ColorChanged() override;
    void childEvent(QChildEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    friend class TSKTabSheet;
    void Renumber();
    void RebuildTabs();
    void PlacePage(TSKTabSheet *page);
    QList<QPointer<TSKTabSheet>> Pages_;
    QPointer<TSKTabSheet> ActivePage_;
    bool PagesReady_ = false;
};
