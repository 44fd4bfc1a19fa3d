// TSKPageControl and TSKTabSheet: skinned tabs with one page each.
#pragma once

#include <QList>
#include <QPointer>

#include "COMPONENTS/SKIN/SKTabControl.h"

// Joins a tab strip to a set of page widgets, one page to a tab. A sheet joins through its parent,
// through AddSheet or through a stored control name, and from then on its index, colours and place
// come from the control. The two classes are friends because the control writes the sheet's link
// and index directly, while the sheet asks for the tabs to be rebuilt when its caption changes.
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

    int PageIndex() const { return FPageIndex; }
    void SetPageIndex(int index);
    QString Caption() const { return FCaption; }
    void SetCaption(const QString &caption);
    TColor Color() const { return FColor; }
    void SetColor(TColor colour);
    TColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(TColor colour);
    TSKPageControl *PageControl() const { return FPageControl; }
    // Stored "PageControl": the name of the page control among the window's components.
    void SetPageControlName(const QString &name);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    friend class TSKPageControl;
    // Set by AddSheet and cleared by RemoveSheet and the control's destructor; while it is null,
    // SetPageIndex does nothing.
    QPointer<TSKPageControl> FPageControl;
    // The position in the control's list, -1 until the sheet first joins one. SortByStoredNames
    // uses it for a moment as a sort key.
    int FPageIndex = -1;
    QString FCaption = QStringLiteral(" ");
    TColor FColor = clWhite;
    TColor FBorderColor = 0;
};

class TSKPageControl : public TSKTab {
    Q_OBJECT
public:
    explicit TSKPageControl(QWidget *owner = nullptr);
    ~TSKPageControl() override;

    TSKTabSheet *ActivePage() const { return FActivePage; }
    void SetActivePage(TSKTabSheet *page);
    QList<TSKTabSheet *> Pages() const;
    int PageCount() const { return int(FPages.size()); }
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
    // List order is tab order. An entry can turn null when its page is destroyed, so loops test
    // each one.
    QList<QPointer<TSKTabSheet>> FPages;
    QPointer<TSKTabSheet> FActivePage;
    // While false, ApplyUIStyle leaves the pages alone; the constructor sets it.
    bool FPagesReady = false;
};
