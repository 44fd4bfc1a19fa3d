#include "COMPONENTS/SKIN/SKPageControl.h"

#include <QChildEvent>
#include <QPainter>
#include <algorithm>

TSKTabSheet::TSKTabSheet(QWidget *parent) : QWidget(parent) {
    if (auto *pc = qobject_cast<TSKPageControl *>(parent))
        pc->AddSheet(this);
}

TSKTabSheet::~TSKTabSheet() {
    if (PageControl_)
        PageControl_->RemoveSheet(this);
}

void TSKTabSheet::SetPageIndex(int index) {
    if (!PageControl_)
        return;
    if (index >= 0 && index < PageControl_->PageCount())
        PageControl_->MovePage(this, index);
}

void TSKTabSheet::SetCaption(const QString &caption) {
    Caption_ = caption;
    if (PageControl_)
        PageControl_->RebuildTabs();
}

void TSKTabSheet::SetColor(TColor colour) {
    Color_ = colour;
    update();
}

void TSKTabSheet::SetBorderColor(TColor colour) {
    BorderColor_ = colour;
    update();
}

void TSKTabSheet::SetPageControlName(const QString &name) {
    QWidget *owner = window();
    auto *pc = owner ? owner->findChild<TSKPageControl *>(name) : nullptr;
    if (!pc)
        return;
    if (PageControl_ != pc && pc->Pages().indexOf(this) < 0)
        pc->AddSheet(this);
    if (pc->StoredPageNames.size() == pc->PageCount())
        pc->SortByStoredNames();
}

void TSKTabSheet::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), ToQColor(Color_));
    p.setPen(QPen(ToQColor(BorderColor_), 0));
    p.drawLine(0, 0, 0, height() - 1);
    p.drawLine(0, height() - 1, width() - 1, height() - 1);
    p.drawLine(width() - 1, height() - 1, width() - 1, 0);
}

TSKPageControl::TSKPageControl(QWidget *owner)
    : TSKTab(owner, new TSKPageControlTopPanel(nullptr)) {
    PagesReady_ = true;
    Strip_->SetTabs({});
}

TSKPageControl::~TSKPageControl() {
    for (const auto &page : Pages_)
        if (page)
            page->PageControl_ = nullptr;
}

QList<TSKTabSheet *> TSKPageControl::Pages() const {
    QList<TSKTabSheet *> out;
    for (const auto &p : Pages_)
        out.append(p);
    return out;
}

void TSKPageControl::Renumber() {
    for (int i = 0; i < Pages_.size(); ++i)
        if (Pages_[i])
            Pages_[i]->PageIndex_ = i;
}

void TSKPageControl::RebuildTabs() {
    QStringList tabs;
    for (const auto &p : Pages_)
        tabs.append(p ? p->Caption_ : QString());
    Strip_->SetTabs(tabs);
}

void TSKPageControl::PlacePage(TSKTabSheet *page) {
    const int top = Strip_->StripHeight();
    page->setGeometry(0, top, width(), std::max(0, height() - top));
}

void TSKPageControl::AddSheet(TSKTabSheet *page) {
    if (!page || Pages_.contains(page))
        return;
    page->PageControl_ = this;
    page->Color_ = Color();
    page->BorderColor_ = BorderColor();
    Pages_.append(page);
    Renumber();
    RebuildTabs();
    PlacePage(page);
    SetActivePage(page);
}

void TSKPageControl::RemoveSheet(TSKTabSheet *page) {
    const int at = int(Pages_.indexOf(page));
    if (at < 0)
        return;
    Pages_.removeAt(at);
    page->PageControl_ = nullptr;
    if (ActivePage_ == page)
        ActivePage_ = nullptr;
    Renumber();
    RebuildTabs();
    SelectPage(at - 1);
}

void TSKPageControl::SelectPage(int index) {
    if (index < 0 || index >= Pages_.size()) {
        ActivePage_ = nullptr;
        Strip_->SetTabIndex(-1);
        return;
    }
    TSKTab::SetTabIndex(index);
    ActivePage_ = Pages_[index];
    if (ActivePage_)
        ActivePage_->raise();
}

void TSKPageControl::SetActivePage(TSKTabSheet *page) {
    ActivePage_ = page;
    if (!page)
        return;
    TSKTab::SetTabIndex(page->PageIndex_);
    Strip_->SetTabIndex(page->PageIndex_);
    page->raise();
}

void TSKPageControl::TabChanged(int index) {
    if (index >= 0 && index < Pages_.size() && Pages_[index]) {
        ActivePage_ = Pages_[index];
        ActivePage_->show();
        ActivePage_->raise();
    }
    TSKTab::TabChanged(index);
}

void TSKPageControl::MovePage(TSKTabSheet *page, int index) {
    const int from = int(Pages_.indexOf(page));
    if (from < 0 || index < 0 || index >= Pages_.size())
        return;
    Pages_.move(from, index);
    Renumber();
    RebuildTabs();
    SetActivePage(page);
}

void TSKPageControl::SortByStoredNames() {
    for (const auto &p : Pages_)
        if (p)
            p->PageIndex_ = int(StoredPageNames.indexOf(p->objectName()));
    std::stable_sort(Pages_.begin(), Pages_.end(),
                     [](const QPointer<TSKTabSheet> &a, const QPointer<TSKTabSheet> &b) {
                         return (a ? a->PageIndex_ : -1) < (b ? b->PageIndex_ : -1);
                     });
    Renumber();
    RebuildTabs();
}

void TSKPageControl::BorderColorChanged() {
    for (const auto &p : Pages_)
        if (p)
            p->BorderColor_ = BorderColor();
    if (ActivePage_)
        ActivePage_->update();
}

void TSKPageControl::ColorChanged() {
    for (const auto &p : Pages_)
        if (p)
            p->SetColor(Color());
}

void TSKPageControl::ApplyUIStyle(TSKUIStyle style) {
    if (!PagesReady_)
        return;
    for (const auto &p : Pages_)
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
        for (const auto &p : Pages_)
            if (static_cast<QObject *>(p.data()) == e->child()) {
                RemoveSheet(p);
                break;
            }
}

void TSKPageControl::resizeEvent(QResizeEvent *e) {
    TSKTab::resizeEvent(e);
    for (const auto &p : Pages_)
        if (p)
            PlacePage(p);
}
