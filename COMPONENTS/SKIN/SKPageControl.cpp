/*
 * Keeps a list of page widgets in step with the tab strip, so that a page's place in the list is
 * also its tab index. Adding, removing, moving or sorting pages changes the list first, then
 * renumbers the pages and rebuilds the tabs, and only then is a page selected, because selection
 * relies on the new numbers. A tab change comes in through TabChanged, which brings the page to
 * the front. Sheet and control point at each other, and each destructor undoes the link.
 */
#include "COMPONENTS/SKIN/SKPageControl.h"

#include <QChildEvent>
#include <QPainter>
#include <algorithm>

TSKTabSheet::TSKTabSheet(QWidget *parent) : QWidget(parent) {
    if (auto *pc = qobject_cast<TSKPageControl *>(parent))
        pc->AddSheet(this);
}

TSKTabSheet::~TSKTabSheet() {
    if (FPageControl)
        FPageControl->RemoveSheet(this);
}

void TSKTabSheet::SetPageIndex(int index) {
    if (!FPageControl)
        return;
    if (index >= 0 && index < FPageControl->PageCount())
        FPageControl->MovePage(this, index);
}

void TSKTabSheet::SetCaption(const QString &caption) {
    FCaption = caption;
    if (FPageControl)
        FPageControl->RebuildTabs();
}

void TSKTabSheet::SetColor(TColor colour) {
    FColor = colour;
    update();
}

void TSKTabSheet::SetBorderColor(TColor colour) {
    FBorderColor = colour;
    update();
}

void TSKTabSheet::SetPageControlName(const QString &name) {
    QWidget *owner = window();
    auto *pc = owner ? owner->findChild<TSKPageControl *>(name) : nullptr;
    if (!pc)
        return;
    if (FPageControl != pc && pc->Pages().indexOf(this) < 0)
        pc->AddSheet(this);
    // Pages arrive one by one, so sorting waits until there are as many pages as stored names:
    // with three names, the third page triggers it.
    if (pc->StoredPageNames.size() == pc->PageCount())
        pc->SortByStoredNames();
}

void TSKTabSheet::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), ToQColor(FColor));
    p.setPen(QPen(ToQColor(FBorderColor), 0));
    p.drawLine(0, 0, 0, height() - 1);
    p.drawLine(0, height() - 1, width() - 1, height() - 1);
    p.drawLine(width() - 1, height() - 1, width() - 1, 0);
}

TSKPageControl::TSKPageControl(QWidget *owner)
    : TSKTab(owner, new TSKPageControlTopPanel(nullptr)) {
    FPagesReady = true;
    FStrip->SetTabs({});
}

// The child sheets are deleted later, by the base destructor. Clearing their links now keeps their
// destructors from calling RemoveSheet on a control already partly destroyed.
TSKPageControl::~TSKPageControl() {
    for (const auto &page : FPages)
        if (page)
            page->FPageControl = nullptr;
}

QList<TSKTabSheet *> TSKPageControl::Pages() const {
    QList<TSKTabSheet *> out;
    for (const auto &p : FPages)
        out.append(p);
    return out;
}

void TSKPageControl::Renumber() {
    for (int i = 0; i < FPages.size(); ++i)
        if (FPages[i])
            FPages[i]->FPageIndex = i;
}

void TSKPageControl::RebuildTabs() {
    QStringList tabs;
    for (const auto &p : FPages)
        tabs.append(p ? p->FCaption : QString());
    FStrip->SetTabs(tabs);
}

void TSKPageControl::PlacePage(TSKTabSheet *page) {
    const int top = FStrip->StripHeight();
    // With a control of 300 by 200 and a strip 24 high, the page starts at y 24 and is 176 high; a
    // strip taller than the control gives height 0.
    page->setGeometry(0, top, width(), std::max(0, height() - top));
}

void TSKPageControl::AddSheet(TSKTabSheet *page) {
    if (!page || FPages.contains(page))
        return;
    page->FPageControl = this;
    page->FColor = Color();
    page->FBorderColor = BorderColor();
    FPages.append(page);
    Renumber();
    RebuildTabs();
    PlacePage(page);
    SetActivePage(page);
}

// Unlinks the page without deleting it, then selects the one before: removing page 2 selects page
// 1, and removing page 0 passes -1, which clears the selection.
void TSKPageControl::RemoveSheet(TSKTabSheet *page) {
    const int at = int(FPages.indexOf(page));
    if (at < 0)
        return;
    FPages.removeAt(at);
    page->FPageControl = nullptr;
    if (FActivePage == page)
        FActivePage = nullptr;
    Renumber();
    RebuildTabs();
    SelectPage(at - 1);
}

void TSKPageControl::SelectPage(int index) {
    if (index < 0 || index >= FPages.size()) {
        FActivePage = nullptr;
        FStrip->SetTabIndex(-1);
        return;
    }
    TSKTab::SetTabIndex(index);
    FActivePage = FPages[index];
    if (FActivePage)
        FActivePage->raise();
}

void TSKPageControl::SetActivePage(TSKTabSheet *page) {
    FActivePage = page;
    if (!page)
        return;
    // One change of page, one report.
    TSKTab::SetTabIndex(page->FPageIndex);
    page->raise();
}

void TSKPageControl::TabChanged(int index) {
    if (index >= 0 && index < FPages.size() && FPages[index]) {
        FActivePage = FPages[index];
        // A child added to a parent that is already visible stays hidden until it is shown.
        FActivePage->show();
        FActivePage->raise();
    }
    TSKTab::TabChanged(index);
}

void TSKPageControl::MovePage(TSKTabSheet *page, int index) {
    const int from = int(FPages.indexOf(page));
    if (from < 0 || index < 0 || index >= FPages.size())
        return;
    // Moving the first of A, B, C to index 2 gives B, C, A.
    FPages.move(from, index);
    Renumber();
    RebuildTabs();
    SetActivePage(page);
}

// Borrows FPageIndex as the sort key, so Renumber must follow. Names not stored get -1 and come
// first, in their present order: with "b", "a" stored, pages a, b, x get keys 1, 0, -1 and end as
// x, b, a.
void TSKPageControl::SortByStoredNames() {
    for (const auto &p : FPages)
        if (p)
            p->FPageIndex = int(StoredPageNames.indexOf(p->objectName()));
    std::stable_sort(FPages.begin(), FPages.end(),
                     [](const QPointer<TSKTabSheet> &a, const QPointer<TSKTabSheet> &b) {
                         return (a ? a->FPageIndex : -1) < (b ? b->FPageIndex : -1);
                     });
    Renumber();
    RebuildTabs();
}

void TSKPageControl::BorderColorChanged() {
    for (const auto &p : FPages)
        if (p)
            p->FBorderColor = BorderColor();
    if (FActivePage)
        FActivePage->update();
}

void TSKPageControl::ColorChanged() {
    for (const auto &p : FPages)
        if (p)
            p->SetColor(Color());
}

void TSKPageControl::ApplyUIStyle(TSKUIStyle style) {
    if (!FPagesReady)
        return;
    for (const auto &p : FPages)
        if (p) {
            p->SetColor(Color());
            p->SetBorderColor(BorderColor());
            ApplyUIStyleToChildren(p, style);
        }
    SetParentColor(true);
}

void TSKPageControl::childEvent(QChildEvent *e) {
    TSKTab::childEvent(e);
    if (e->type() == QEvent::ChildRemoved)
        for (const auto &p : FPages)
            if (static_cast<QObject *>(p.data()) == e->child()) {
                // RemoveSheet changes the list being walked, so the loop has to end straight after
                // it.
                RemoveSheet(p);
                break;
            }
}

void TSKPageControl::resizeEvent(QResizeEvent *e) {
    TSKTab::resizeEvent(e);
    for (const auto &p : FPages)
        if (p)
            PlacePage(p);
}
