/*
 * Shows one mixer destination as a row of columns that is thrown away and built anew at each
 * change, not patched. RebuildMixer asks mixPropForm for the destination and its lines, hands the
 * current device to MIxAddForm and asks it which lines have advanced controls. Rebuilds come from
 * showing the window, from OK in the properties, from the advanced menu item and, queued, from the
 * device's LinesChange. ShowMixerWindows makes all three windows before the first show, and the
 * mixer window's destructor frees the other two.
 */
#include "media/mixVolume.h"

#include "media/mixAdd.h"
#include "media/mixProps.h"
#include "media/mixRules.h"
#include "platform/mixer/MixerKit.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Dialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

using namespace mixer;

QPointer<TMixVolForm> MixVolForm;

namespace {
// In pixels. The row has no margins or spacing, so three shown lines make it 273 wide.
constexpr int kColumnWidth = 91;
constexpr int kAddPanelHeight = 34;
} // namespace

TMixVolForm::TMixVolForm(QWidget *parent) : QMainWindow(parent) {
    setObjectName("MixVolForm");
    setWindowTitle(QStringLiteral("Mixer"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Not resizable: a system menu and a minimize button, no maximize.
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    MixerDevice1 = new TMMMixerDevice(this);
    DestLine = new TMMAudioLine(this);
    DestLine->SetMixer(MixerDevice1);
    MixerControl = new TMMMixerControl(this);
    MixerControl->SetLine(DestLine);

    QMenu *options = menuBar()->addMenu(QStringLiteral("O&ptions"));
    PropertiesItem = options->addAction(QStringLiteral("&Properties..."));
    AdditionalItem = options->addAction(QStringLiteral("&Additional Properties"));
    AdditionalItem->setCheckable(true);
    AdditionalItem->setEnabled(false);
    options->addSeparator();
    ExitItem = options->addAction(QStringLiteral("E&xit"));
    connect(PropertiesItem, &QAction::triggered, this, &TMixVolForm::PropertiesClick);
    connect(AdditionalItem, &QAction::triggered, this, &TMixVolForm::AdditionalClick);
    connect(ExitItem, &QAction::triggered, this, &QWidget::close);

    FRow = new QWidget(this);
    FRowLayout = new QHBoxLayout(FRow);
    FRowLayout->setContentsMargins(0, 0, 0, 0);
    FRowLayout->setSpacing(0);
    // Ties FRow to its layout's size hint, so the row shrinks as well as grows when columns go or
    // come.
    FRowLayout->setSizeConstraint(QLayout::SetFixedSize);
    setCentralWidget(FRow);
    DeviceLabel = new QLabel(this);
    statusBar()->addWidget(DeviceLabel, 1);
    statusBar()->setSizeGripEnabled(false);

    // A card whose lines change (or that goes) is shown again, after the signal that told it.
    connect(MixerDevice1, &TMMMixerDevice::LinesChange, this, [this] {
        // Several changes signalled before the event loop runs again share one rebuild.
        if (FRebuildQueued)
            return;
        FRebuildQueued = true;
        QTimer::singleShot(0, this, [this] {
            // Cleared before the rebuild, so that a change signalled during it can queue another.
            FRebuildQueued = false;
            RebuildMixer();
        });
    });
}

TMixVolForm::~TMixVolForm() {
    // The dialogs are made without a parent, so nothing else would free them with this window.
    // Deleting a null pointer does nothing.
    delete mixPropForm;
    delete MIxAddForm;
}

void TMixVolForm::showEvent(QShowEvent *event) {
    QMainWindow::showEvent(event);
    // Rebuilt before the move, because the centring needs the final size.
    RebuildMixer();
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

// Line, block and panel are all children of Outer and go with it. The pointers in FColumns dangle
// until the clear, and FHasAdvanced is found afresh by BuildLinePanel.
void TMixVolForm::FreeColumns() {
    for (const TColumn &c : FColumns)
        delete c.Outer;
    FColumns.clear();
    FHasAdvanced = false;
}

void TMixVolForm::RebuildMixer() {
    // Takes the stored setting, not the action's own state. setChecked does not emit triggered, so
    // AdditionalClick is not entered again.
    AdditionalItem->setChecked(TmixPropForm::AdvancedShown());
    setUpdatesEnabled(false);
    FreeColumns();
    if (mixPropForm)
        DestLine->SetLineId(mixPropForm->DestinationLineId());
    else
        DestLine->SetLineId(-1);
    // A Mixer control is preferred and a Mux is the fallback. Whichever exists becomes the
    // selector of the source lines' blocks.
    MixerControl->ChooseType(TControlType::Mixer);
    if (!MixerControl->Exists())
        MixerControl->ChooseType(TControlType::Mux);
    if (DestLine->Exists()) {
        setWindowTitle(DestLine->Name());
        vcl::SetApplicationTitle(DestLine->Name());
    }
    // Must precede the loop below, where BuildLinePanel asks this form about each line's controls.
    if (MIxAddForm)
        MIxAddForm->SetDeviceId(MixerDevice1->DeviceId());
    DeviceLabel->setText(MixerDevice1->ProductName());
    const QList<int> lines = mixPropForm ? mixPropForm->LineList() : QList<int>();
    for (int i = lines.size() - 1; i >= 0; --i)
        BuildLinePanel(i, lines[i]);
    // Known only after all columns are built. One line with advanced controls gives every column
    // the bottom panel, so the blocks stay equally high; the button shows only where it has
    // something to open.
    const bool advanced = FHasAdvanced && AdditionalItem->isChecked();
    for (const TColumn &c : FColumns) {
        c.AddPanel->setVisible(advanced);
        c.AdvancedBut->setVisible(advanced && MIxAddForm &&
                                  MIxAddForm->HasAdvancedControls(c.Line->LineId()));
    }
    AdditionalItem->setEnabled(FHasAdvanced);
    setUpdatesEnabled(true);
    // The size follows the columns: their widths side by side, the bottom panels' height only
    // while they show.
    centralWidget()->adjustSize();
    adjustSize();
    // adjustSize cannot leave the fixed size set by the previous rebuild, so the limits are set
    // anew here.
    setFixedSize(sizeHint());
}

void TMixVolForm::BuildLinePanel(int position, int lineId) {
    if (!mixPropForm || !mixPropForm->IsLineChecked(position))
        return;
    TColumn c;
    c.Outer = new QFrame(FRow);
    static_cast<QFrame *>(c.Outer)->setFrameShape(QFrame::StyledPanel);
    c.Outer->setFixedWidth(kColumnWidth);
    auto *column = new QVBoxLayout(c.Outer);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    c.Line = new TMMAudioLine(c.Outer);
    c.Line->SetMixer(MixerDevice1);
    c.Line->SetLineId(lineId);
    c.Block = new TMMLineBlock(c.Outer);
    c.Block->SetLine(c.Line);
    // LineList puts the destination first. It never gets the selector, which chooses among source
    // lines.
    const bool destination = position == 0;
    if (!destination && MixerControl->Exists())
        c.Block->SetSelector(MixerControl);
    c.Block->CheckBox()->setText(mixrules::BlockCheckCaption(
        destination, c.Block->MuteKind() == TMuteKind::Select));
    column->addWidget(c.Block, 1);
    c.AddPanel = new QWidget(c.Outer);
    c.AddPanel->setFixedHeight(kAddPanelHeight);
    auto *add = new QHBoxLayout(c.AddPanel);
    add->setContentsMargins(4, 4, 4, 4);
    c.AdvancedBut = new QPushButton(QStringLiteral("&Advanced"), c.AddPanel);
    add->addWidget(c.AdvancedBut);
    c.AddPanel->hide();
    column->addWidget(c.AddPanel);
    connect(c.AdvancedBut, &QPushButton::clicked, this, [this, lineId] {
        if (MIxAddForm)
            MIxAddForm->ShowAdvanced(lineId);
    });
    // Reached for shown lines only, so a hidden line's advanced controls do not enable the menu
    // item.
    if (MIxAddForm && MIxAddForm->HasAdvancedControls(lineId))
        FHasAdvanced = true;
    FRowLayout->insertWidget(0, c.Outer);
    c.Outer->show(); // now, not when the layout gets round to it: the size follows at once
    FColumns.prepend(c);
}

void TMixVolForm::PropertiesClick() {
    if (mixPropForm && mixPropForm->ShowProperties(MixerDevice1->DeviceId()))
        RebuildMixer();
}

void TMixVolForm::AdditionalClick() {
    // The action has toggled itself already: its new state is what the user chose.
    QString error;
    if (!TmixPropForm::SetAdvancedShown(AdditionalItem->isChecked(), &error)) {
        // The window may close while the box is up.
        const QPointer<TMixVolForm> self(this);
        vcl::ShowError(error);
        if (!self)
            return;
    }
    // Runs after a failed write too: RebuildMixer then sets the check mark back to what is stored.
    RebuildMixer();
}

void ShowMixerWindows() {
    if (!MixVolForm)
        MixVolForm = new TMixVolForm;
    if (!mixPropForm) {
        mixPropForm = new TmixPropForm;
        mixPropForm->DeviceChosen = [](int device) {
            if (MixVolForm)
                MixVolForm->MixerDevice1->SetDeviceId(device);
        };
    }
    if (!MIxAddForm)
        MIxAddForm = new TMIxAddForm;
    // The show event fills the window from the two dialogs, so they have to exist by now.
    MixVolForm->show();
    MixVolForm->raise();
}
