/*
 * Edits the live skin settings in DM->Skin in place and pushes them to the open windows. A mouse
 * release in the tree reaches eventFilter, then TVMouseUp, then NodeClick, which records the node
 * in FCurrentNode and opens a panel or runs a command. The panel handlers later use FCurrentNode
 * to find the setting they write, so it must be set before they run. A colour passes through three
 * stages: FEditedColour with the preview, then the node's entry in DM->Skin, then the skin file on
 * disk, and the handlers differ in how far they carry it. File and colour pickers run their own
 * event loop, so code after them checks again that the editor and DM still exist.
 */
#include "windows/skin.h"

#include "COMPONENTS/SKIN/SKButton.h"
#include "COMPONENTS/SKIN/SKComboBox.h"
#include "COMPONENTS/SKIN/SKEdit.h"
#include "COMPONENTS/SKIN/SKForm.h"
#include "COMPONENTS/SKIN/SKPanel.h"
#include "core/client/Data.h"
#include "core/client/SkinEdit.h"
#include "core/client/SkinPicture.h"
#include "core/client/pub.h"
#include "core/ui/DialogKit.h"
#include "core/wire/Guard.h"
#include "platform/vcl/Dialogs.h"
#include "windows/Main.h"
#include "windows/UserList.h"

#include <QApplication>
#include <QCloseEvent>
#include <QColorDialog>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTreeWidget>

using namespace dialogkit;
using skinedit::TNodeAction;

namespace {

// Fixed window size and layout measures in pixels. PlacePanels derives the area of the five panels
// from kTreeWidth, so a wider tree leaves them less room.
constexpr int kWidth = 520;
constexpr int kHeight = 340;
constexpr int kTreeWidth = 176;
constexpr int kButtonH = 24;

// Node indexes the editor treats by name.
constexpr int kMainStyleNode = 0;
// Must match the index of the background entry in skinedit::Nodes(). Loading and clearing a
// picture do nothing unless this node is the current one.
constexpr int kBackgroundNode = 5;

const char *const kSkinFilter = "Qel skin files (*.skn);;All files (*.*)";
const char *const kPictureFilter = "All (*.bmp);;Bitmaps (*.bmp)";
const char *const kLobbySkinFilter = "Lobby skin files (*.msk)";

QString DataFolder() { return ProgramPath("Data"); }

QLabel *MakeTitle(QWidget *parent, const char *name, const QString &text) {
    QLabel *title = MakeLabel(parent, name, text, QRect(8, 4, 280, 22));
    QFont f = title->font();
    f.setBold(true);
    f.setPointSize(10);
    title->setFont(f);
    return title;
}

// Why a skin or lobby skin file could not be read, for the user.
QString FileReadMessage(const QString &path, TFileRead result) {
    // The limit is shown in whole megabytes: the integer division drops a remainder, so a limit
    // below 1 MB would read as 0.
    if (result == TFileRead::TooLarge)
        return QStringLiteral("The file \"%1\" could not be read: it is larger than %2 MB.")
            .arg(path)
            .arg(kMaxSkinFileBytes / (1024 * 1024));
    return QStringLiteral("The file \"%1\" could not be read.").arg(path);
}

// The dialogs of the real program: Qt's own, without a parent that could go while they are up.
QString RealOpenFile(const QString &caption, const QString &folder, const QString &filter) {
    return QFileDialog::getOpenFileName(nullptr, caption, folder, filter);
}
QString RealSaveFile(const QString &caption, const QString &folder, const QString &filter) {
    return QFileDialog::getSaveFileName(nullptr, caption, folder, filter);
}
std::optional<TColor> RealColourDialog(TColor initial) {
    const QColor chosen = QColorDialog::getColor(ToQColor(initial), nullptr);
    // Qt reports a cancelled dialog as an invalid colour. It becomes an empty optional here, so
    // that black, which is a valid choice, is not mistaken for a cancel.
    if (!chosen.isValid())
        return std::nullopt;
    return FromQColor(chosen);
}

// A small square picture of a colour, for the named-colour box.
QIcon ColourIcon(TColor colour) {
    QPixmap square(14, 14);
    square.fill(ToQColor(colour));
    QPainter p(&square);
    p.setPen(Qt::black);
    // A one-pixel outline of width 13 covers pixels 0 to 13, the outermost ones of the 14-pixel
    // square. With 14 the right and bottom edges would fall outside the pixmap.
    p.drawRect(0, 0, 13, 13);
    return QIcon(square);
}

} // namespace

// ---- The slider and the swatch ----

TColourSlider::TColourSlider(QWidget *parent) : QSlider(Qt::Horizontal, parent) {
    // One colour part is one byte. QSlider also holds setValue within this range, and the editor
    // relies on that when it reads values back from the sliders after setting them.
    setRange(0, 255);
    setFocusPolicy(Qt::NoFocus);
    setPageStep(16);
}

// The base class goes first so that value() is up to date when the handlers read it. Pressed must
// come before Moved: SliderPress sets FDragging, and SliderMove ignores moves until that is set,
// so in the other order a plain click would not update the preview.
void TColourSlider::mousePressEvent(QMouseEvent *event) {
    QSlider::mousePressEvent(event);
    emit Pressed();
    emit Moved();
}

void TColourSlider::mouseMoveEvent(QMouseEvent *event) {
    QSlider::mouseMoveEvent(event);
    emit Moved();
}

// The base class finishes the drag first, so SliderRelease reads the final value.
void TColourSlider::mouseReleaseEvent(QMouseEvent *event) {
    QSlider::mouseReleaseEvent(event);
    emit Released();
}

// An ignored wheel event goes on to the parent widget, and the slider keeps its value.
void TColourSlider::wheelEvent(QWheelEvent *event) { event->ignore(); }

TSwatch::TSwatch(QWidget *parent) : QWidget(parent) { setCursor(Qt::PointingHandCursor); }

void TSwatch::SetColour(TColor colour) {
    FColour = colour;
    update();
}

void TSwatch::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), ToQColor(FColour));
    p.setPen(Qt::black);
    // drawRect paints one pixel beyond the given width and height, so the rectangle is shrunk by
    // one to keep the right and bottom edges visible.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

// The widget under the press also receives the release when the pointer has left it, so the
// position is checked: dragging off the square before letting go cancels the click.
void TSwatch::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit Clicked(FColour);
}

// ---- The editor ----

TSkinForm::TSkinForm(QWidget *parent) : QWidget(parent) {
    // The object name is what makes this editor findable as the open one. closeEvent clears it
    // again.
    setObjectName(FormNames::SkinForm);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(kWidth, kHeight);
    LoadWindowIcon(this);
    // The dialogs are replaceable function members. The handlers call them only through these, so
    // another function can be put in after construction.
    OpenFileDialog = RealOpenFile;
    SaveFileDialog = RealSaveFile;
    ColourDialog = RealColourDialog;

    // The frame comes first because the tree and the panels are made as children of its body.
    Frame = MakeFrame(this, QStringLiteral("Skin Editor"));
    BuildTree();
    BuildStylePanel();
    BuildColorPanel();
    BuildImgPanel();
    BuildSizePanel();
    BuildLSPanel();
    // Installed only after the tree and the five panels exist, because a resize of the body calls
    // PlacePanels, which uses them without null checks. A resize before this point is not seen by
    // the filter, hence the direct PlacePanels call that follows.
    Frame->Body()->installEventFilter(this);
    PlacePanels();
    ShowPanel(StylePanel);
    CentreOnDesktop(this);

    // The backup holds the skin as it was when the editor was first made on this installation.
    MakeBackup();
}

TSkinForm::~TSkinForm() = default;

void TSkinForm::BuildTree() {
    TV = new QTreeWidget(Frame->Body());
    TV->setObjectName("TV");
    TV->setHeaderHidden(true);
    TV->setColumnCount(1);
    TV->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TV->setRootIsDecorated(true);
    std::array<QTreeWidgetItem *, skinedit::kNodeCount> items{};
    // A parent must stand before its children in the node table: items[node.Parent] is filled only
    // once the loop has passed that index. The item also keeps its own table index under
    // Qt::UserRole, which TVMouseUp reads back to name the node clicked.
    for (int i = 0; i < skinedit::kNodeCount; ++i) {
        const skinedit::TNode &node = skinedit::Nodes()[std::size_t(i)];
        QTreeWidgetItem *item = node.Parent < 0
                                    ? new QTreeWidgetItem(TV)
                                    : new QTreeWidgetItem(items[std::size_t(node.Parent)]);
        item->setText(0, QString::fromLatin1(node.Caption));
        item->setData(0, Qt::UserRole, i);
        items[std::size_t(i)] = item;
    }
    TV->expandAll();
    // Mouse events of a scrolling view are delivered to its viewport, so a filter on the tree
    // itself would miss the releases.
    TV->viewport()->installEventFilter(this);
}

void TSkinForm::BuildStylePanel() {
    StylePanel = MakePanel(Frame->Body(), "StylePanel");
    StyleTitle = MakeTitle(StylePanel, "StyleTitle", QStringLiteral("Select Styles"));
    // The lambda captures y by reference and moves it down 26 pixels per button. The five buttons
    // land at 32, 58, 84, 110 and 136, y ends at 162, and the Save button sits at 170.
    int y = 32;
    auto radio = [&](const char *name, const QString &caption) {
        auto *r = new TSKRadioButton(caption, StylePanel);
        r->setObjectName(name);
        r->setGeometry(16, y, 200, 22);
        y += 26;
        return r;
    };
    XPCheck = radio("XPCheck", QStringLiteral("Win XP style"));
    MacOSCheck = radio("MacOSCheck", QStringLiteral("Mac OS style"));
    Style1Check = radio("Style1Check", QStringLiteral("Style 1"));
    Style2Check = radio("Style2Check", QStringLiteral("Style 2"));
    Style3Check = radio("Style3Check", QStringLiteral("Style 3"));
    StyleBut =
        MakeButton(StylePanel, "StyleBut", QStringLiteral("Save"), QRect(16, y + 8, 80, kButtonH));
    connect(StyleBut, &QAbstractButton::clicked, this,
            GuardedSlot("skin editor: style save", this, &TSkinForm::StyleButClick));
}

void TSkinForm::BuildColorPanel() {
    ColorPanel = MakePanel(Frame->Body(), "ColorPanel");
    ColorTitle = MakeTitle(ColorPanel, "ColorTitle", QStringLiteral("Select color"));
    ExPanel = MakePanel(ColorPanel, "ExPanel");
    ExPanel->BevelOuter = TBevelCut::bvLowered;
    ExPanel->setGeometry(8, 32, 70, 70);

    // The three rows are built from parallel arrays. The pointers to the members let the loop fill
    // RSlider, GSlider, BSlider and the matching edits, so the arrays must keep the same red,
    // green, blue order.
    TColourSlider **sliders[] = {&RSlider, &GSlider, &BSlider};
    TSKEdit **edits[] = {&REdit, &GEdit, &BEdit};
    const char *sliderNames[] = {"RSlider", "GSlider", "BSlider"};
    const char *editNames[] = {"REdit", "GEdit", "BEdit"};
    const char *labels[] = {"R", "G", "B"};
    for (int i = 0; i < 3; ++i) {
        const int y = 32 + i * 24;
        SliderLabels[std::size_t(i)] =
            MakeLabel(ColorPanel, labels[i], QString::fromLatin1(labels[i]), QRect(88, y, 14, 20));
        auto *slider = new TColourSlider(ColorPanel);
        slider->setObjectName(sliderNames[i]);
        slider->setGeometry(104, y, 146, 20);
        *sliders[i] = slider;
        TSKEdit *edit = MakeEdit(ColorPanel, editNames[i], QRect(256, y, 44, 20));
        // Nine digits at most, so the largest number that can be typed, 999999999, still fits in a
        // 32-bit int.
        edit->setMaxLength(9);
        // eventFilter turns key releases in this edit into ColourEditKeyUp.
        edit->installEventFilter(this);
        *edits[i] = edit;
        connect(slider, &TColourSlider::Pressed, this,
                GuardedSlot("skin editor: slider press", this, &TSkinForm::SliderPress));
        connect(slider, &TColourSlider::Moved, this,
                GuardedSlot("skin editor: slider move", this, &TSkinForm::SliderMove));
        connect(slider, &TColourSlider::Released, this,
                GuardedSlot("skin editor: slider release", this, &TSkinForm::SliderRelease));
    }

    ColorBox = new TSKComboBox(ColorPanel);
    ColorBox->setObjectName("ColorBox");
    ColorBox->setEditable(false);
    ColorBox->setGeometry(8, 112, 136, 22);
    // The items are added in the order of NamedColours(), because ColorBoxClick uses the item's
    // position as an index into that same table.
    for (const skinedit::TNamedColour &named : skinedit::NamedColours())
        ColorBox->addItem(ColourIcon(named.Colour), QString::fromLatin1(named.Name));
    // Starts with no colour chosen, since the edited colour need not be one of the named ones.
    ColorBox->setCurrentIndex(-1);
    // The activated signal comes only from a choice by the user, and also when the same item is
    // chosen again. Setting the index in code does not trigger it.
    connect(ColorBox, &QComboBox::activated, this, [this](int index) {
        GuardHandler("skin editor: named colour", [&] { ColorBoxClick(index); });
    });
    ColBut =
        MakeButton(ColorPanel, "ColBut", QStringLiteral("Custom"), QRect(152, 111, 72, kButtonH));
    SColBut =
        MakeButton(ColorPanel, "SColBut", QStringLiteral("Save"), QRect(230, 111, 72, kButtonH));
    connect(ColBut, &QAbstractButton::clicked, this,
            GuardedSlot("skin editor: custom colour", this, &TSkinForm::ColButClick));
    connect(SColBut, &QAbstractButton::clicked, this,
            GuardedSlot("skin editor: colour save", this, &TSkinForm::SColButClick));

    // Seven squares to a row. For i = 9 the row is 1 and the column 2, which puts Shape10 at x = 8
    // + 68 = 76 and y = 148 + 32 = 180. kSwatchCount must not exceed the 14 places of Swatches.
    for (int i = 0; i < skinedit::kSwatchCount; ++i) {
        auto *swatch = new TSwatch(ColorPanel);
        swatch->setObjectName(QStringLiteral("Shape%1").arg(i + 1));
        const int row = i / 7, column = i % 7;
        swatch->setGeometry(8 + column * 34, 148 + row * 32, 26, 26);
        connect(swatch, &TSwatch::Clicked, this, [this](TColor colour) {
            GuardHandler("skin editor: swatch", [&] { SwatchClick(colour); });
        });
        Swatches[std::size_t(i)] = swatch;
    }
}

void TSkinForm::BuildImgPanel() {
    ImgPanel = MakePanel(Frame->Body(), "ImgPanel");
    Img = new QLabel(ImgPanel);
    Img->setObjectName("Img");
    Img->setAlignment(Qt::AlignCenter);
    Img->setFrameShape(QFrame::Box);
    // Only the sizes of these three buttons count here. PlacePanels sets their positions once the
    // panel's height is known.
    LImgBut = MakeButton(ImgPanel, "LImgBut", QStringLiteral("Load"), QRect(0, 0, 64, kButtonH));
    SImgBut = MakeButton(ImgPanel, "SImgBut", QStringLiteral("Save Background"),
                         QRect(0, 0, 132, kButtonH));
    ClImgBut = MakeButton(ImgPanel, "ClImgBut", QStringLiteral("Clear"), QRect(0, 0, 64, kButtonH));
    connect(LImgBut, &QAbstractButton::clicked, this,
            GuardedSlot("skin editor: load picture", this, &TSkinForm::LImgButClick));
    connect(SImgBut, &QAbstractButton::clicked, this,
            GuardedSlot("skin editor: save background", this, &TSkinForm::SImgButClick));
    connect(ClImgBut, &QAbstractButton::clicked, this,
            GuardedSlot("skin editor: clear picture", this, &TSkinForm::ClImgButClick));
}

void TSkinForm::BuildSizePanel() {
    SizePanel = MakePanel(Frame->Body(), "SizePanel");
    SizeTitle = MakeTitle(SizePanel, "SizeTitle", QStringLiteral("Select size"));
    SizeEdit = MakeEdit(SizePanel, "SizeEdit", QRect(16, 34, 60, 22));
    SizeEdit->setMaxLength(9);
    SZBut = MakeButton(SizePanel, "SZBut", QStringLiteral("Save"), QRect(84, 33, 72, kButtonH));
    connect(SZBut, &QAbstractButton::clicked, this,
            GuardedSlot("skin editor: size save", this, &TSkinForm::SZButClick));
}

void TSkinForm::BuildLSPanel() {
    LSPanel = MakePanel(Frame->Body(), "LSPanel");
    LSTitle = MakeTitle(LSPanel, "LSTitle", QStringLiteral("Change Lobby Skin"));
    LSLBut = MakeButton(LSPanel, "LSLBut", QStringLiteral("Load"), QRect(16, 36, 80, kButtonH));
    LSDBut = MakeButton(LSPanel, "LSDBut", QStringLiteral("Default"), QRect(104, 36, 80, kButtonH));
    connect(LSLBut, &QAbstractButton::clicked, this,
            GuardedSlot("skin editor: load lobby skin", this, &TSkinForm::LSLButClick));
    connect(LSDBut, &QAbstractButton::clicked, this,
            GuardedSlot("skin editor: default lobby skin", this, &TSkinForm::LSDButClick));
}

void TSkinForm::PlacePanels() {
    const QRect area = Frame->Body()->rect();
    TV->setGeometry(4, 4, kTreeWidth, std::max(0, area.height() - 8));
    // The five panels share this one rectangle, and ShowPanel decides which is seen. With a body
    // 512 wide the tree covers 4 to 180 and the panels start at 184 with a width of 512 - 176 - 12
    // = 324, leaving 4 pixels at the right. The max calls keep a very small body from giving
    // negative sizes.
    const QRect right(kTreeWidth + 8, 4, std::max(0, area.width() - kTreeWidth - 12),
                      std::max(0, area.height() - 8));
    for (TSKPanel *panel : {StylePanel, ColorPanel, ImgPanel, SizePanel, LSPanel})
        panel->setGeometry(right);
    // The picture panel: the picture above its three buttons.
    const int buttonTop = right.height() - kButtonH - 6;
    // In a panel 300 high the buttons start at 270 and the picture runs from 8 to 264, which
    // leaves 6 pixels between them.
    Img->setGeometry(8, 8, std::max(0, right.width() - 16), std::max(0, buttonTop - 14));
    LImgBut->move(8, buttonTop);
    // QRect::right() is the last pixel inside the rectangle, so adding 7 leaves a gap of 6. The
    // Load button covers 8 to 71 and this one starts at 78.
    SImgBut->move(LImgBut->geometry().right() + 7, buttonTop);
    ClImgBut->move(SImgBut->geometry().right() + 7, buttonTop);
}

void TSkinForm::ShowPanel(TSKPanel *panel) {
    for (TSKPanel *p : {StylePanel, ColorPanel, ImgPanel, SizePanel, LSPanel})
        p->setVisible(p == panel);
}

// ---- Show and close ----

void TSkinForm::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Show events also come when a hidden window is shown again. Running FormShow only once keeps
    // the position and the panel the user had by then.
    if (FFirstShow) {
        FFirstShow = false;
        GuardHandler("skin editor: first show", [this] { FormShow(); });
    }
}

void TSkinForm::FormShow() {
    ApplySkin();
    PaintSwatches();
    // Off the desktop to the left or the top: back to 0 there.
    QRect desktop(0, 0, 0, 0);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        desktop = screen->availableGeometry();
    QPoint at = pos();
    if (at.x() < desktop.left())
        at.setX(0);
    if (at.y() < desktop.top())
        at.setY(0);
    move(at);
    // Without DM the code is 0, which leaves the five radio buttons unchecked.
    ShowStylePanel(DM ? DM->Skin.MainStyleCode : 0);
}

void TSkinForm::closeEvent(QCloseEvent *event) {
    // WA_DeleteOnClose deletes the widget later, from the event loop. Clearing the name at once
    // keeps a lookup from returning this closing editor in the meantime.
    event->accept();
    setObjectName(QString()); // clears the global reference
}

// Only watches: the events still go on to their widgets through the base class. Key releases are
// used rather than presses because by then the edit's text already contains the typed character.
// The tree branch does not look at which mouse button was released.
bool TSkinForm::eventFilter(QObject *watched, QEvent *event) {
    if (watched == Frame->Body() && event->type() == QEvent::Resize) {
        PlacePanels();
    } else if (watched == TV->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
        GuardHandler("skin editor: tree click", [&] { TVMouseUp(at); });
    } else if (event->type() == QEvent::KeyRelease &&
               (watched == REdit || watched == GEdit || watched == BEdit)) {
        GuardHandler("skin editor: colour edit", [this] { ColourEditKeyUp(); });
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Apply-skin step ----

void TSkinForm::ApplySkin() { ApplySkin(CurrentWindowLook()); }

// Takes its colours, border width and font from the look passed in and does not read DM, so it
// also works for a look other than the current one.
void TSkinForm::ApplySkin(const TWindowLook &look) {
    SetColour(this, QPalette::Window, look.FormColor);
    Frame->SetColor(look.FormColor);
    Frame->SetBWidth(look.BorderWidth);
    for (TSKPanel *p : {StylePanel, ColorPanel, ImgPanel, SizePanel, LSPanel})
        p->SetColor(look.FormColor);

    SizeEdit->SetColor(look.EditsColor);
    SizeEdit->SetBorderColor(look.EditsBorderColor);
    SetReadableText(SizeEdit, look.EditsColor);
    SetColour(TV, QPalette::Base, look.EditsColor);
    SetColour(TV, QPalette::Text, ReadableTextColor(look.EditsColor));

    // Titles and radio captions in the skin's colours, unless those would vanish on the form
    // colour: the user must be able to read the editor to mend such a skin.
    for (QLabel *title : {ColorTitle, StyleTitle, SizeTitle, LSTitle})
        SetColour(title, QPalette::WindowText,
                  skinedit::LegibleTextColour(look.TitleColor, look.FormColor));
    for (TSKRadioButton *r : {XPCheck, MacOSCheck, Style1Check, Style2Check, Style3Check})
        SetColour(r, QPalette::WindowText,
                  skinedit::LegibleTextColour(look.LabelColor, look.FormColor));
    // The slider captions read on the panel's colour, whatever the skin's label colour.
    for (QLabel *l : SliderLabels)
        SetColour(l, QPalette::WindowText, ReadableTextColor(look.FormColor));
    for (TSKButton *b : {SColBut, ColBut, StyleBut, SZBut, LImgBut, SImgBut, ClImgBut})
        SetColour(b, QPalette::ButtonText, look.ButtonsFontColor);
    SetColour(Img, QPalette::WindowText, ReadableTextColor(look.FormColor));

    // The charset and the font name: the window, the tree, three of the titles, the radio
    // buttons and every button.
    SetFont(this, look.FontName, 0);
    for (QWidget *w : std::initializer_list<QWidget *>{
             TV, ColorTitle, StyleTitle, SizeTitle, XPCheck, MacOSCheck, Style1Check, Style2Check,
             Style3Check, SColBut, ColBut, StyleBut, SZBut, LImgBut, SImgBut, ClImgBut, LSLBut,
             LSDBut})
        SetFont(w, look.FontName, 0);
    Frame->update();
    update();
}

// ---- The tree ----

void TSkinForm::TVMouseUp(QPoint position) {
    // itemAt expects viewport coordinates, which is what eventFilter passes. A release below the
    // last row finds no item and leaves the current node unchanged.
    const QTreeWidgetItem *item = TV->itemAt(position);
    if (!item)
        return;
    NodeClick(item->data(0, Qt::UserRole).toInt());
}

void TSkinForm::NodeClick(int node) {
    if (node < 0 || node >= skinedit::kNodeCount || !DM)
        return;
    // Set before the switch because ShowColorPanel looks up the colour through it. It changes for
    // command nodes and for nodes without an action too, while the earlier panel may stay visible,
    // so the handlers that write a colour or a picture check what the current node is.
    FCurrentNode = node;
    switch (skinedit::Nodes()[std::size_t(node)].Action) {
    case TNodeAction::StylePanel:
        // The result is dereferenced unchecked: a node given the StylePanel action in the table
        // must also have a style code in NodeStyleCode.
        ShowStylePanel(*skinedit::NodeStyleCode(DM->Skin, node));
        break;
    case TNodeAction::Nothing:
        break;
    case TNodeAction::ColourPanel:
        ShowColorPanel();
        break;
    case TNodeAction::SizePanel:
        // Filled from the setting on every visit, so a width typed earlier but not saved is
        // dropped.
        SizeEdit->setText(QString::number(DM->Skin.BorderWidth));
        ShowPanel(SizePanel);
        break;
    case TNodeAction::PicturePanel:
        ShowBackground();
        ShowPanel(ImgPanel);
        break;
    case TNodeAction::SaveSkin:
        SaveSkinClick();
        break;
    case TNodeAction::LoadSkin:
        LoadSkinClick();
        break;
    case TNodeAction::DefaultSkin:
        DefaultSkinClick();
        break;
    case TNodeAction::LobbySkinPanel:
        // Looked up at every visit, as the file may come or go while the program runs. LSDButClick
        // checks once more when pressed.
        LSDBut->setEnabled(QFileInfo(ProgramPath("Data\\def.msk")).isFile());
        ShowPanel(LSPanel);
        break;
    }
}

void TSkinForm::ShowStylePanel(int code) {
    TSKRadioButton *const radios[] = {XPCheck, MacOSCheck, Style1Check, Style2Check, Style3Check};
    // Codes count from 1 and the array from 0: code 3 checks radios[2], Style1Check. The order
    // must stay the same as in ChosenStyleCode, or a saved style would come back as another one.
    for (int i = 0; i < 5; ++i) {
        // Cleared one by one: an exclusive group would keep one of them chosen.
        radios[i]->setAutoExclusive(false);
        radios[i]->setChecked(code == i + 1);
        radios[i]->setAutoExclusive(true);
    }
    ShowPanel(StylePanel);
}

int TSkinForm::ChosenStyleCode() const {
    const TSKRadioButton *const radios[] = {XPCheck, MacOSCheck, Style1Check, Style2Check,
                                            Style3Check};
    for (int i = 0; i < 5; ++i)
        if (radios[i]->isChecked())
            return i + 1;
    return 0;
}

// ---- Colour panel ----

void TSkinForm::ShowColorPanel() {
    // NodeColour gives a pointer into DM->Skin, or null for a node without a colour, in which case
    // the last edited colour stays. DM must be set: NodeClick checks it before calling.
    if (const std::uint32_t *colour = skinedit::NodeColour(DM->Skin, FCurrentNode))
        FEditedColour = *colour;
    ShowEditedColour();
    ShowPanel(ColorPanel);
}

// setValue does not emit the slider's Pressed, Moved or Released, and setText causes no key
// release, so filling the controls does not start the edit handlers. The edits take their numbers
// from the sliders and therefore show values from 0 to 255.
void TSkinForm::ShowEditedColour() {
    ExPanel->SetColor(FEditedColour);
    RSlider->setValue(skinedit::RedOf(FEditedColour));
    GSlider->setValue(skinedit::GreenOf(FEditedColour));
    BSlider->setValue(skinedit::BlueOf(FEditedColour));
    REdit->setText(QString::number(RSlider->value()));
    GEdit->setText(QString::number(GSlider->value()));
    BEdit->setText(QString::number(BSlider->value()));
}

void TSkinForm::StoreEditedColour() {
    // Writes through the pointer straight into the live settings. Nothing reaches the disk here,
    // so the change is lost at exit unless a save follows. Callers must have checked DM.
    if (std::uint32_t *colour = skinedit::NodeColour(DM->Skin, FCurrentNode))
        *colour = FEditedColour;
    PaintSwatches();
    ApplyToForms();
}

void TSkinForm::PaintSwatches() {
    if (!DM)
        return;
    const auto colours = skinedit::SwatchColours(DM->Skin);
    for (int i = 0; i < skinedit::kSwatchCount; ++i)
        Swatches[std::size_t(i)]->SetColour(colours[std::size_t(i)]);
}

void TSkinForm::ColorBoxClick(int index) {
    if (index < 0 || index >= skinedit::kNamedColourCount || !DM)
        return;
    FEditedColour = skinedit::NamedColours()[std::size_t(index)].Colour;
    StoreEditedColour();
    ShowEditedColour();
}

void TSkinForm::ColButClick() {
    // The dialog runs a nested event loop in which the editor can be closed and deleted. The
    // QPointer then becomes null, and members must not be touched before it has been tested.
    const QPointer<TSkinForm> self(this);
    const std::optional<TColor> chosen = ColourDialog(FEditedColour);
    // The editor may have gone while the dialog was up.
    if (!self || !chosen || !DM)
        return;
    // Keeps only the three colour bytes: 0x01FF8040 becomes 0xFF8040.
    FEditedColour = *chosen & 0xFFFFFF;
    StoreEditedColour();
    ShowEditedColour();
}

void TSkinForm::SColButClick() {
    if (!DM)
        return;
    // A click on a swatch changes only the edited colour, so it has to be stored in the node's
    // setting first. Without this the file would get the old colour.
    StoreEditedColour();
    SaveDefaultSkin();
    update();
}

void TSkinForm::SliderPress() { FDragging = true; }

// Updates the numbers, the edited colour and the preview during a drag. The skin setting itself
// waits for SliderRelease, so the windows are not restyled at every mouse move.
void TSkinForm::SliderMove() {
    if (!FDragging)
        return;
    REdit->setText(QString::number(RSlider->value()));
    GEdit->setText(QString::number(GSlider->value()));
    BEdit->setText(QString::number(BSlider->value()));
    FEditedColour = skinedit::ColourOfParts(RSlider->value(), GSlider->value(), BSlider->value());
    ExPanel->SetColor(FEditedColour);
}

void TSkinForm::SliderRelease() {
    if (!FDragging)
        return;
    // Takes the final position. This has to happen while FDragging is still true, because
    // SliderMove returns at once otherwise.
    SliderMove();
    FDragging = false;
    if (!DM)
        return;
    // The editor's own colours only: the swatches and the other windows follow at the next
    // store or save.
    if (std::uint32_t *colour = skinedit::NodeColour(DM->Skin, FCurrentNode))
        *colour = FEditedColour;
    ApplySkin();
}

void TSkinForm::ColourEditKeyUp() {
    if (!DM)
        return;
    // The typed values pass through the sliders, and the colour is built from what the sliders
    // hold, so each part stays within 0 to 255. The edits are not rewritten, which leaves the text
    // and the cursor alone while the user types. Every key release stores the colour and applies
    // it to the open windows.
    RSlider->setValue(skinedit::ColourEditValue(REdit->text().toLatin1()));
    GSlider->setValue(skinedit::ColourEditValue(GEdit->text().toLatin1()));
    BSlider->setValue(skinedit::ColourEditValue(BEdit->text().toLatin1()));
    FEditedColour = skinedit::ColourOfParts(RSlider->value(), GSlider->value(), BSlider->value());
    ExPanel->SetColor(FEditedColour);
    StoreEditedColour();
}

void TSkinForm::SwatchClick(TColor colour) {
    // Changes only the preview and the controls, not the current node's setting. That lets the
    // user pick up the colour of one setting and give it to another with Save.
    FEditedColour = colour & 0xFFFFFF;
    ShowEditedColour();
}

// ---- Style and size panels ----

void TSkinForm::StyleButClick() {
    if (!DM)
        return;
    // When SaveStyle returns false, nothing is applied or written, and only the frame is redrawn.
    if (skinedit::SaveStyle(DM->Skin, FCurrentNode, ChosenStyleCode())) {
        ApplyToForms();
        SaveDefaultSkin();
    }
    Frame->update();
}

void TSkinForm::SZButClick() {
    if (!DM)
        return;
    // Unlike a colour, the width has no preview: the text is read only here, then applied and
    // written in one go.
    DM->Skin.BorderWidth = skinedit::BorderWidthFromText(SizeEdit->text().toLatin1());
    ApplyToForms();
    SaveDefaultSkin();
    Frame->update();
}

// ---- Picture panel ----

void TSkinForm::ShowBackground() {
    if (!DM || DM->SkinBackground.isNull()) {
        Img->clear();
        return;
    }
    // The comparison leaves 2 pixels for the label's box frame, one on each side. With a label of
    // 308 by 256 there is room for 306 by 254, so a picture of 612 by 254 is shown at 306 by 127.
    const QPixmap picture = QPixmap::fromImage(DM->SkinBackground);
    // A picture larger than its place is shown smaller, whole.
    if (picture.width() > Img->width() - 2 || picture.height() > Img->height() - 2)
        Img->setPixmap(picture.scaled(Img->size() - QSize(2, 2), Qt::KeepAspectRatio,
                                      Qt::SmoothTransformation));
    else
        Img->setPixmap(picture);
}

void TSkinForm::LImgButClick() {
    const QPointer<TSkinForm> self(this);
    const QString path =
        OpenFileDialog(QStringLiteral("Open"), QString(), QString::fromLatin1(kPictureFilter));
    // The node is checked after the dialog, so the picture is taken only if the background node is
    // current at that moment.
    if (!self || path.isEmpty() || !DM || FCurrentNode != kBackgroundNode)
        return;
    // The file is read and decoded completely before DM->SkinBackground is replaced, so after an
    // error the earlier background is still there.
    const TWholeFile file = ReadWholeFile(path);
    if (file.Result != TFileRead::Ok) {
        vcl::ShowError(FileReadMessage(path, file.Result));
        return;
    }
    const TSkinPicture picture = ReadSkinPicture(file.Bytes);
    if (picture.Result == TPictureRead::TooLarge) {
        vcl::ShowError(QStringLiteral("The picture \"%1\" is too large: at most %2 pixels a side "
                                      "and %3 pixels in all.")
                           .arg(path)
                           .arg(kMaxSkinPictureSide)
                           .arg(kMaxSkinPicturePixels));
        return;
    }
    if (picture.Result != TPictureRead::Ok) {
        vcl::ShowError(QStringLiteral("The file \"%1\" could not be read as a bitmap.").arg(path));
        return;
    }
    // Shown only: applied and written by "Save Background".
    DM->SkinBackground = picture.Picture;
    ShowBackground();
}

void TSkinForm::SImgButClick() {
    if (!DM)
        return;
    ApplyToForms();
    SaveDefaultSkin();
    // The main window may not be open, in which case the cast gives null and this part is skipped.
    if (auto *main = qobject_cast<TMainForm *>(Windows().Find(FormNames::MainForm))) {
        main->VTS->SetBackground(DM->SkinBackground);
        // The view paints on its viewport, so that is the widget which needs the repaint.
        main->VTS->viewport()->update();
        main->update();
    }
    Frame->update();
}

void TSkinForm::ClImgButClick() {
    // With no background set there is nothing to clear, and the skin file is not rewritten.
    if (!DM || FCurrentNode != kBackgroundNode || DM->SkinBackground.isNull())
        return;
    DM->SkinBackground = QImage();
    Img->clear();
    // Clearing is applied and saved at once, whereas a loaded picture waits for the button.
    SImgButClick();
}

// ---- Lobby-skin panel ----

void TSkinForm::LSLButClick() {
    const QPointer<TSkinForm> self(this);
    const QString path =
        OpenFileDialog(QStringLiteral("Open"), DataFolder(), QString::fromLatin1(kLobbySkinFilter));
    if (!self || path.isEmpty() || !DM)
        return;
    // The path is kept for later, so it is made absolute: a relative one would depend on the
    // current folder at the time it is read.
    const QString full = QFileInfo(path).absoluteFilePath();
    // The path is saved only after the skin has loaded, so a file that cannot be read does not
    // replace the earlier choice. If saving the path fails, the loaded skin stays in use.
    if (!DM->LoadLobbySkin(full)) {
        vcl::ShowError(QStringLiteral("The lobby skin file \"%1\" could not be read.").arg(full));
        return;
    }
    if (!DM->SaveLobbySkinPath(full))
        ShowWriteFailure("Data\\lobsk.dat");
}

void TSkinForm::LSDButClick() {
    if (!DM)
        return;
    const QString defaultSkin = ProgramPath("Data\\def.msk");
    if (!QFileInfo(defaultSkin).isFile())
        return;
    // The stored choice is deleted only after the default has loaded. A failed load returns first
    // and leaves "Data\lobsk.dat" as it was.
    if (!DM->LoadLobbySkin(defaultSkin)) {
        vcl::ShowError(
            QStringLiteral("The lobby skin file \"%1\" could not be read.").arg(defaultSkin));
        return;
    }
    const QString chosen = ProgramPath("Data\\lobsk.dat");
    if (QFileInfo::exists(chosen) && !QFile::remove(chosen))
        vcl::ShowError(QStringLiteral("The file \"Data\\lobsk.dat\" could not be deleted."));
}

// ---- Skin files ----

void TSkinForm::SaveSkinClick() {
    const QPointer<TSkinForm> self(this);
    const QString chosen =
        SaveFileDialog(QStringLiteral("Save As"), DataFolder(), QString::fromLatin1(kSkinFilter));
    if (!self || chosen.isEmpty() || !DM)
        return;
    // The name goes through SkinFileName before use, so the path written, and named in a failure
    // message, can differ from the one chosen. "Data\def.skn" is not updated by this command.
    const QString path = skinedit::SkinFileName(chosen);
    if (!DM->SaveSkinColors(path))
        ShowWriteFailure(path);
}

std::optional<QByteArray> TSkinForm::ReadSkinFileWhole(const QString &path) {
    const TWholeFile file = ReadWholeFile(path);
    if (file.Result != TFileRead::Ok) {
        // The user is told here, so callers only have to stop when they get nothing.
        vcl::ShowError(FileReadMessage(path, file.Result));
        return std::nullopt;
    }
    return file.Bytes;
}

void TSkinForm::TakeSkinAsCurrent(const QByteArray &bytes) {
    // DM must be set; both callers check it. The settings change before the file is written, so if
    // the write fails the user is told and the new skin still applies for this run.
    DM->TakeSkinFile(bytes);
    // What was read is what "Data\def.skn" becomes: the file is not read a second time.
    if (!WriteFileBytes(ProgramPath("Data\\def.skn"), bytes))
        ShowWriteFailure("Data\\def.skn");
    ShowStylePanel(DM->Skin.MainStyleCode);
    PaintSwatches();
    ApplyToForms();
}

void TSkinForm::MakeBackup() {
    // An existing backup is left alone, so loading several skins in turn does not replace the one
    // that DefaultSkinClick restores.
    if (QFileInfo::exists(ProgramPath("Data\\def_old.skn")))
        return;
    if (!CopyFileBytes(ProgramPath("Data\\def.skn"), ProgramPath("Data\\def_old.skn")))
        ShowWriteFailure("Data\\def_old.skn");
}

void TSkinForm::LoadSkinClick() {
    const QPointer<TSkinForm> self(this);
    const QString path =
        OpenFileDialog(QStringLiteral("Open"), DataFolder(), QString::fromLatin1(kSkinFilter));
    if (!self || path.isEmpty() || !DM)
        return;
    // Read whole before anything changes: a file that cannot be read changes nothing.
    const std::optional<QByteArray> bytes = ReadSkinFileWhole(path);
    if (!bytes)
        return;
    // Must come before TakeSkinAsCurrent, which overwrites "Data\def.skn", the source of the
    // backup. The constructor has already tried, but that copy may have failed or been deleted
    // since.
    MakeBackup();
    TakeSkinAsCurrent(*bytes);
}

void TSkinForm::DefaultSkinClick() {
    if (!DM)
        return;
    // Without a backup the command does nothing. Otherwise the backup takes the same path as a
    // loaded skin: its bytes become the settings and "Data\def.skn", and the backup file itself
    // stays.
    const QString backup = ProgramPath("Data\\def_old.skn");
    if (!QFileInfo::exists(backup))
        return;
    if (const std::optional<QByteArray> bytes = ReadSkinFileWhole(backup))
        TakeSkinAsCurrent(*bytes);
}

// ---- Applying and saving ----

void TSkinForm::ApplyToForms() {
    if (!DM)
        return;
    DM->ApplySkinToForms();
    PaintSwatches();
    // The windows that TDM::ApplySkinToForms does not re-apply still draw their skinned
    // controls from the style source: they repaint now rather than at their next exposure.
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->isVisible()) {
            // update() only queues a repaint, and repeated calls for one widget before the next
            // paint are merged. findChildren searches all levels, so controls nested inside panels
            // are included. Hidden windows are skipped because they paint when they are next
            // shown.
            window->update();
            for (QWidget *child : window->findChildren<QWidget *>())
                child->update();
        }
}

void TSkinForm::SaveDefaultSkin() {
    // DM must be set by now. A failure is reported but not returned, so callers carry on and the
    // change stays in effect in memory.
    if (!DM->SaveSkinColors(ProgramPath("Data\\def.skn")))
        ShowWriteFailure("Data\\def.skn");
}
