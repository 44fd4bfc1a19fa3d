// Skinned tab and page controls: tab widths, hit test, styles and the page list.
#include <gtest/gtest.h>

#include "tests/support/SkinFixtures.h"

#include "COMPONENTS/SKIN/SKEdit.h"
#include "COMPONENTS/SKIN/SKPageControl.h"
#include "COMPONENTS/SKIN/SKTabControl.h"

// A tab is as wide as its text plus 20, but an empty caption gets a fixed 80. The entry after the
// last tab is 0, which ends the list for the hit test.
TEST(SkinTabs, WidthsFromTheFont) {
    QWidget window;
    auto *tabs = new TSKTabControl(&window);
    tabs->setGeometry(0, 0, 400, 80);
    tabs->SetTabs({"Users", "", "Information"});
    Render(tabs);
    const QFontMetrics fm(tabs->TabFont());
    const auto &w = tabs->Strip()->TabWidths();
    EXPECT_EQ(w[0], fm.horizontalAdvance("Users") + 20);
    EXPECT_EQ(w[1], 80);
    EXPECT_EQ(w[2], fm.horizontalAdvance("Information") + 20);
    EXPECT_EQ(w[3], 0);
}

// With the left margin 10, the spans are 10 to 60 and 60 to 100, and both ends are excluded: x =
// 60 belongs to neither tab while 61 is already tab 1. The height works the same way, so y = 0 and
// y = 17 both miss.
TEST(SkinTabs, HitTestIsStrictlyInsideASpan) {
    std::array<int, 64> widths{};
    widths[0] = 50;
    widths[1] = 40;
    const int m = 10, h = 17;
    EXPECT_EQ(TSKTabControlTopPanel::HitTab(widths, m, h, 30, 5), 0);
    EXPECT_EQ(TSKTabControlTopPanel::HitTab(widths, m, h, 60, 5), -1); // on the boundary
    EXPECT_EQ(TSKTabControlTopPanel::HitTab(widths, m, h, 61, 5), 1);
    EXPECT_EQ(TSKTabControlTopPanel::HitTab(widths, m, h, 10, 5), -1);
    EXPECT_EQ(TSKTabControlTopPanel::HitTab(widths, m, h, 100, 5), -1);
    EXPECT_EQ(TSKTabControlTopPanel::HitTab(widths, m, h, 30, 0), -1);
    EXPECT_EQ(TSKTabControlTopPanel::HitTab(widths, m, h, 30, 17), -1);
    // The walk stops at the first width 0.
    widths[1] = 0;
    // A stale width behind the 0 must not count. If the walk went on, this 40 would span 60 to 100
    // and x = 70 would hit tab 2.
    widths[2] = 40;
    EXPECT_EQ(TSKTabControlTopPanel::HitTab(widths, m, h, 70, 5), -1);
}

TEST(SkinTabs, ClickSelectsAndReports) {
    QWidget window;
    auto *tabs = new TSKTabControl(&window);
    tabs->setGeometry(0, 0, 400, 80);
    tabs->SetTabs({"One", "Two"});
    Render(tabs);
    QList<int> reported;
    QObject::connect(tabs, &TSKTab::OnTabActive, [&](QObject *, int i) { reported.append(i); });
    const int w0 = tabs->Strip()->TabWidths()[0];
    // The strip starts its tabs 10 pixels in, so this point lies 5 pixels inside the second tab.
    SendPress(tabs->Strip(), QPoint(10 + w0 + 5, 5));
    EXPECT_EQ(tabs->TabIndex(), 1);
    SendPress(tabs->Strip(), QPoint(10 + w0, 5)); // exactly on the boundary
    EXPECT_EQ(tabs->TabIndex(), 1);
    tabs->SetTabIndex(1); // reported even when unchanged
    tabs->SetTabIndex(7); // out of range: nothing
    // The two reports are the first click and the explicit SetTabIndex(1). The boundary click and
    // the index 7 added none.
    EXPECT_EQ(reported, (QList<int>{1, 1}));
    // While loading, a change of tab is not reported, so the count stays at 2.
    tabs->SetLoading(true);
    tabs->SetTabIndex(0);
    EXPECT_EQ(reported.size(), 2);
    tabs->SetTabs({});
    // With no tabs even index 0 is out of range, and the control stays at -1, meaning no tab.
    tabs->SetTabIndex(0);
    EXPECT_EQ(tabs->TabIndex(), -1);
}

// A click lands on the tabs that exist now: widths of removed or replaced tabs do not count.
TEST(SkinTabs, HitTestFollowsTheCurrentTabs) {
    QWidget window;
    auto *tabs = new TSKTabControl(&window);
    tabs->setGeometry(0, 0, 600, 80);
    tabs->SetTabs({"A", "B", "C"});
    Render(tabs);
    const QFontMetrics fm(tabs->TabFont());
    QList<int> reported;
    QObject::connect(tabs, &TSKTab::OnTabActive, [&](QObject *, int i) { reported.append(i); });

    // One wide tab in place of three narrow ones, clicked before the strip repaints: the click
    // inside the wide tab, past where the old first tab ended, selects the wide tab.
    tabs->SetTabs({"A much wider first tab", "B"});
    // This is the width the first tab had as "A". A point 5 pixels past its end was in the old
    // second tab, so a hit test on outdated widths would report 1 instead of 0.
    const int oldFirst = fm.horizontalAdvance("A") + 20;
    SendPress(tabs->Strip(), QPoint(10 + oldFirst + 5, 5));
    EXPECT_EQ(tabs->TabIndex(), 0);
    EXPECT_EQ(reported, (QList<int>{0}));

    // Fewer tabs: the removed ones keep no width, before and after a paint.
    tabs->SetTabs({"A"});
    EXPECT_EQ(tabs->Strip()->TabWidths()[1], 0);
    Render(tabs);
    EXPECT_EQ(tabs->Strip()->TabWidths()[1], 0);
    // The same point now lies beyond the single remaining tab and hits nothing.
    EXPECT_EQ(TSKTabControlTopPanel::HitTab(tabs->Strip()->TabWidths(), 10,
                                            tabs->Strip()->TabHeight(), 10 + oldFirst + 5, 5),
              -1);
}

// The strip's height depends on the style, 19 for WinXP and 34 for MacOS, and the page area takes
// its fill and border from the style as well. The probes at x = 0 and y = 99 are the outermost
// pixels of the 300 x 100 control, where the border runs.
TEST(SkinTabs, StyleSetsStripHeightAndArea) {
    QWidget window;
    auto *tabs = new TSKTabControl(&window);
    tabs->setGeometry(0, 0, 300, 100);
    tabs->SetUIStyle(TSKUIStyle::WinXP);
    EXPECT_EQ(tabs->Strip()->height(), 19);
    EXPECT_EQ(tabs->BorderColor(), RGBColor(104, 104, 104));
    const QImage img = Render(tabs);
    EXPECT_EQ(PixelColor(img, 150, 60), clWhite);
    EXPECT_EQ(PixelColor(img, 0, 60), RGBColor(104, 104, 104));
    EXPECT_EQ(PixelColor(img, 150, 99), RGBColor(104, 104, 104));
    tabs->SetUIStyle(TSKUIStyle::MacOS);
    EXPECT_EQ(tabs->Strip()->height(), 34);
    EXPECT_EQ(PixelColor(Render(tabs), 150, 60), RGBColor(231, 231, 231));
    // The tab control ignores Custom and keeps the style it had, unlike the combo box, which
    // accepts it.
    tabs->SetUIStyle(TSKUIStyle::Custom);
    EXPECT_EQ(tabs->UIStyle(), TSKUIStyle::MacOS);
}

TEST(SkinTabs, ActiveTabDrawnFromItsPicture) {
    QWidget window;
    auto *tabs = new TSKTabControl(&window);
    tabs->setGeometry(0, 0, 300, 80);
    tabs->SetUIStyle(TSKUIStyle::DeepBlue);
    // The empty caption fixes the tab at 80 pixels, from x = 10 to 90, whatever the font, and
    // leaves no text over the picture at the probed points.
    tabs->SetTabs({"", "B"});
    tabs->SetTabIndex(0);
    const QImage img = Render(tabs);
    // Tab 0 (80 wide, active) sits one row lower than the inactive ones, its top-left pixel
    // see-through; its left edge at x = LeftMargin.
    EXPECT_EQ(PixelColor(img, 10 + 40, 1 + 0), RGBColor(0, 0, 0));     // border row of the tab
    EXPECT_EQ(PixelColor(img, 10 + 40, 1 + 1), RGBColor(68, 74, 160)); // accent
    EXPECT_EQ(PixelColor(img, 90 + 10, 0), RGBColor(0, 0, 0));         // inactive tab's border
}

namespace {

// The page control is a child of the window and is deleted with it, so the raw pointer needs no
// cleanup. Its object name matters: pages refer to their control by that name when a stored order
// is restored.
struct PagedWindow {
    QWidget window;
    TSKPageControl *pc;
    PagedWindow() {
        window.resize(300, 200);
        pc = new TSKPageControl(&window);
        pc->setObjectName("SKPageControl1");
        pc->setGeometry(0, 0, 300, 200);
    }
    // Creating the sheet with the page control as parent is what adds it as a page; the name and
    // caption follow afterwards, and the tab's text must follow the caption. The control owns the
    // returned page.
    TSKTabSheet *AddPage(const QString &name, const QString &caption) {
        auto *page = new TSKTabSheet(pc);
        page->setObjectName(name);
        page->SetCaption(caption);
        return page;
    }
};

} // namespace

TEST(SkinPages, AddedPagesBecomeTabsAndActive) {
    PagedWindow w;
    EXPECT_TRUE(w.pc->Strip()->Tabs().isEmpty());
    int reports = 0;
    QObject::connect(w.pc, &TSKTab::OnTabActive, [&] { ++reports; });
    auto *users = w.AddPage("SKTabSheet1", "Users");
    auto *black = w.AddPage("SKTabSheet2", "Black List");
    EXPECT_EQ(w.pc->Strip()->Tabs(), (QStringList{"Users", "Black List"}));
    EXPECT_EQ(w.pc->ActivePage(), black);
    EXPECT_EQ(users->PageIndex(), 0);
    EXPECT_EQ(black->PageIndex(), 1);
    // The strip takes the top 22 rows and the page fills the rest: 200 - 22 = 178.
    EXPECT_EQ(black->geometry(), QRect(0, 22, 300, 178));
    // Adding pages reports changes too, so the counter is cleared before each step that is
    // measured.
    reports = 0;
    w.pc->SetActivePage(users);
    EXPECT_EQ(reports, 1); // one change of page, one report
    EXPECT_EQ(w.pc->Strip()->TabIndex(), 0);
    reports = 0;
    w.AddPage("SKTabSheet3", "Information");
    // A new page becomes the active one at once, and that counts as a single change.
    EXPECT_EQ(reports, 1);
}

// After a removal the page before the removed one becomes active, although "C", added last, was
// active until then. Removing index 0 therefore leaves no active page and tab index -1, while
// removing index 1 activates index 0. The remaining pages are renumbered from 0.
TEST(SkinPages, RemovingPages) {
    {
        PagedWindow w;
        auto *first = w.AddPage("a", "A");
        w.AddPage("b", "B");
        w.AddPage("c", "C");
        delete first;
        EXPECT_EQ(w.pc->ActivePage(), nullptr);
        EXPECT_EQ(w.pc->Strip()->TabIndex(), -1);
        EXPECT_EQ(w.pc->Pages().front()->PageIndex(), 0);
        EXPECT_EQ(w.pc->Strip()->Tabs(), (QStringList{"B", "C"}));
    }
    {
        PagedWindow w;
        auto *first = w.AddPage("a", "A");
        auto *second = w.AddPage("b", "B");
        w.AddPage("c", "C");
        second->setParent(nullptr); // a page that leaves its parent leaves the list
        EXPECT_EQ(w.pc->ActivePage(), first);
        EXPECT_EQ(w.pc->PageCount(), 2);
        // Having left its parent, the page belongs to nobody, so the test must delete it itself.
        delete second;
    }
}

// The pages are created in the order 3, 4, 1 and must end up in the stored order 1, 3, 4.
// StoredPageNames is filled first, and each page has its object name before it names its control,
// since those names are what the stored list holds.
TEST(SkinPages, StoredOrderRestored) {
    PagedWindow w;
    w.pc->StoredPageNames = {"SKTabSheet1", "SKTabSheet3", "SKTabSheet4"};
    auto *p3 = w.AddPage("SKTabSheet3", "Three");
    auto *p4 = w.AddPage("SKTabSheet4", "Four");
    auto *p1 = w.AddPage("SKTabSheet1", "One");
    for (auto *p : {p3, p4, p1})
        p->SetPageControlName("SKPageControl1");
    EXPECT_EQ(w.pc->Pages(), (QList<TSKTabSheet *>{p1, p3, p4}));
    EXPECT_EQ(p1->PageIndex(), 0);
    EXPECT_EQ(p3->PageIndex(), 1);
    EXPECT_EQ(p4->PageIndex(), 2);
    EXPECT_EQ(w.pc->Strip()->Tabs(), (QStringList{"One", "Three", "Four"}));
}

TEST(SkinPages, PageIndexMovesWithinRange) {
    PagedWindow w;
    auto *a = w.AddPage("a", "A");
    auto *b = w.AddPage("b", "B");
    auto *c = w.AddPage("c", "C");
    // Index 5 is past the end of three pages, and c stays at 2, the last place.
    c->SetPageIndex(5);
    EXPECT_EQ(c->PageIndex(), 2);
    // Moving c to the front pushes a and b back by one. The active page is still c, so activity
    // follows the page and not its old index.
    c->SetPageIndex(0);
    EXPECT_EQ(w.pc->Pages(), (QList<TSKTabSheet *>{c, a, b}));
    EXPECT_EQ(w.pc->ActivePage(), c);
    EXPECT_EQ(w.pc->Strip()->Tabs(), (QStringList{"C", "A", "B"}));
}

// The edit is two levels below the page control: the style has to pass from the control to the
// page and from there to the page's own children. The page's colour, in contrast, comes from the
// window's palette because ParentColor is still on.
TEST(SkinPages, StyleReachesPagesAndTheirChildren) {
    PagedWindow w;
    auto *page = w.AddPage("a", "A");
    auto *edit = new TSKEdit(page);
    w.pc->SetUIStyle(TSKUIStyle::MacOS);
    EXPECT_EQ(edit->BorderColor(), RGBColor(127, 127, 127));
    EXPECT_EQ(page->BorderColor(), RGBColor(127, 127, 127));
    EXPECT_TRUE(w.pc->ParentColor());
    EXPECT_EQ(page->Color(), FromQColor(w.window.palette().color(QPalette::Window)));
}
