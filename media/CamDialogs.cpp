/*
 * Builds the camera's control dialog from the list its reader gives, and a second dialog that
 * picks a capture mode. In the first, a user's change runs from the editor's signal through Write
 * to the device, and Refresh then reads the list again and puts the device's values into the
 * editors. FEditors, filled once by Build, ties a control's id to its editor, and FRefreshing
 * keeps values set by Refresh from being written out again. The second keeps its rows in the order
 * of the modes, so the current row is the mode's index.
 */
#include "media/CamDialogs.h"

#include "core/wire/Guard.h"
#include "media/VCap.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

using video::CameraControl;
using video::ControlKind;

namespace {

// A tenth of the control's range, at least one step. The range is taken in 64 bits: a driver may
// list a control over the whole 32-bit range, whose span no int holds.
int PageStep(const CameraControl &c) {
    const qint64 span = qint64(c.maximum) - qint64(c.minimum);
    // For 0 to 255 with step 1 the span of 255 gives a page of 25. For 0 to 5 the tenth is 0, so
    // the step, taken as at least 1, stands in.
    return int(std::clamp<qint64>(span / 10, std::max(c.step, 1), std::numeric_limits<int>::max()));
}

} // namespace

TCamControlsDialog::TCamControlsDialog(TReadControls read, TWriteControl write, QWidget *parent)
    : QDialog(parent), FRead(std::move(read)), FWrite(std::move(write)) {
    setObjectName("CamControlsDialog");
    // The parameter has been moved from, so the member is called. Without a reader the list is
    // empty and Build shows a line of text instead of rows.
    Build(FRead ? FRead() : QList<CameraControl>());
}

void TCamControlsDialog::Build(const QList<CameraControl> &controls) {
    auto *outer = new QVBoxLayout(this);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *page = new QWidget(scroll);
    auto *form = new QFormLayout(page);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // One width for every value box, so that the sliders line up: room for the widest bound.
    int valueWidth = 0;
    // Both bounds are measured, since the lower one can be the longer text: -1000 needs more room
    // than 255.
    for (const CameraControl &c : controls) {
        if (c.kind != ControlKind::Integer)
            continue;
        for (const qint32 bound : {c.minimum, c.maximum})
            valueWidth =
                std::max(valueWidth, fontMetrics().horizontalAdvance(QString::number(bound)));
    }
    valueWidth += 40; // the arrows and the frame

    for (const CameraControl &c : controls) {
        // The lambdas below outlive the list that c refers to, so they capture the id by value.
        const quint32 id = c.id;
        QWidget *editor = nullptr;
        switch (c.kind) {
        case ControlKind::Integer: {
            editor = new QWidget(page);
            auto *row = new QHBoxLayout(editor);
            row->setContentsMargins(0, 0, 0, 0);
            auto *slider = new QSlider(Qt::Horizontal, editor);
            slider->setObjectName("Slider");
            auto *box = new QSpinBox(editor);
            box->setObjectName("Value");
            // Ranges come before values: Qt holds a value within the current range, and the
            // default of 0 to 99 would turn 128 into 99. Values are set before the connections are
            // made, so building the dialog writes nothing to the device.
            slider->setRange(c.minimum, c.maximum);
            box->setRange(c.minimum, c.maximum);
            slider->setSingleStep(c.step);
            slider->setPageStep(PageStep(c));
            box->setSingleStep(c.step);
            slider->setValue(c.value);
            box->setValue(c.value);
            box->setFixedWidth(valueWidth);
            row->addWidget(slider, 1);
            row->addWidget(box);
            // Slider and box follow each other, and the blocker keeps the follower from signalling
            // in turn, so one move gives one Write and not two. Qt calls slots in the order they
            // were connected, so both show the new value by the time Write runs.
            connect(slider, &QSlider::valueChanged, box, [box](int v) {
                const QSignalBlocker quiet(box);
                box->setValue(v);
            });
            connect(box, &QSpinBox::valueChanged, slider, [slider](int v) {
                const QSignalBlocker quiet(slider);
                slider->setValue(v);
            });
            connect(slider, &QSlider::valueChanged, this, [this, id](int v) { Write(id, v); });
            connect(box, &QSpinBox::valueChanged, this, [this, id](int v) { Write(id, v); });
            break;
        }
        case ControlKind::Boolean: {
            auto *check = new QCheckBox(page);
            check->setChecked(c.value != 0);
            connect(check, &QCheckBox::toggled, this,
                    [this, id](bool on) { Write(id, on ? 1 : 0); });
            editor = check;
            break;
        }
        case ControlKind::Menu:
        case ControlKind::IntegerMenu: {
            auto *box = new QComboBox(page);
            for (const video::ControlMenuItem &item : c.menu)
                box->addItem(item.name, item.index);
            // The row is looked up by the menu index kept as item data, since the two numbers may
            // differ. A value not in the menu gives -1, which selects nothing.
            box->setCurrentIndex(box->findData(c.value));
            // The activated signal comes from the user's choice and not from setCurrentIndex, so
            // Refresh can move the row without causing a write.
            connect(box, &QComboBox::activated, this,
                    [this, id, box](int at) { Write(id, box->itemData(at).toInt()); });
            editor = box;
            break;
        }
        case ControlKind::Button: {
            auto *button = new QPushButton(c.name, page);
            connect(button, &QPushButton::clicked, this, [this, id] { Write(id, 0); });
            editor = button;
            break;
        }
        }
        editor->setObjectName(QString::number(id));
        editor->setEnabled(!c.readOnly && !c.inactive);
        FEditors.insert(id, editor);
        form->addRow(c.kind == ControlKind::Button ? QString() : c.name + ':', editor);
    }
    if (controls.isEmpty())
        form->addRow(new QLabel(QStringLiteral("The camera lists no controls."), page));

    scroll->setWidget(page);
    outer->addWidget(scroll, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    outer->addWidget(buttons);
    // Tall enough for the usual dozen controls; longer lists scroll.
    const QSize wanted = page->sizeHint();
    resize(std::max(wanted.width() + 40, 360), std::min(wanted.height() + 70, 560));
}

void TCamControlsDialog::Write(quint32 id, qint32 value) {
    // Setting a check box or slider in Refresh emits the same signal as a user's change. Without
    // this test each such signal would write to the device and start another Refresh.
    if (FRefreshing)
        return;
    GuardHandler("camera controls: set", [&] {
        if (FWrite)
            FWrite(id, value);
        // The result of the write is not looked at; reading the controls back shows what the
        // device made of the value.
        Refresh();
    });
}

void TCamControlsDialog::Refresh() {
    if (!FRead)
        return;
    FRefreshing = true;
    for (const CameraControl &c : FRead()) {
        QWidget *editor = FEditors.value(c.id);
        // Rows are made in Build alone, so a control that was not listed then has no editor and is
        // passed over.
        if (!editor)
            continue;
        editor->setEnabled(!c.readOnly && !c.inactive);
        // The device's own value: one it refused, or changed itself, shows as it is.
        if (auto *check = qobject_cast<QCheckBox *>(editor)) {
            check->setChecked(c.value != 0);
        } else if (auto *box = qobject_cast<QComboBox *>(editor)) {
            box->setCurrentIndex(box->findData(c.value));
        } else if (c.kind == ControlKind::Integer) {
            // An integer editor is a plain widget around two children, found by the names Build
            // gave them. Moving the slider also moves the box through their connection, so the box
            // is set only if it still differs.
            auto *slider = editor->findChild<QSlider *>("Slider");
            auto *value = editor->findChild<QSpinBox *>("Value");
            if (slider && slider->value() != c.value)
                slider->setValue(c.value);
            if (value && value->value() != c.value)
                value->setValue(c.value);
        }
    }
    FRefreshing = false;
}

TCamFormatDialog::TCamFormatDialog(const QList<TVideoCapMode> &modes, int current, QWidget *parent)
    : QDialog(parent) {
    setObjectName("CamFormatDialog");
    setWindowTitle(QStringLiteral("Video Capture Pin"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Capture format:"), this));
    FList = new QListWidget(this);
    FList->setObjectName("ModeList");
    for (const TVideoCapMode &m : modes)
        FList->addItem(ModeText(m));
    // An index outside the list, such as -1 for no current mode, is not applied.
    if (current >= 0 && current < FList->count())
        FList->setCurrentRow(current);
    layout->addWidget(FList, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(FList, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    layout->addWidget(buttons);
    resize(std::max(FList->sizeHintForColumn(0) + 60, 300), 320);
}

// The row can be read after Cancel too, so a caller has to check the dialog's result before using
// it.
int TCamFormatDialog::Chosen() const { return FList->currentRow(); }

QString TCamFormatDialog::ModeText(const TVideoCapMode &mode) {
    QString text = QStringLiteral("%1 %2 x %3, %4 bit")
                       .arg(video::FourccText(VCap::SubTypeFourcc(mode.SubType)).trimmed())
                       .arg(mode.Width)
                       .arg(mode.Height)
                       .arg(mode.Bits);
    // A rate of zero or less is left out. Four significant digits keep 29.97 as it is and print 30
    // without decimals.
    if (mode.MaxFrameRate > 0)
        text += QStringLiteral(", %1 fps").arg(mode.MaxFrameRate, 0, 'g', 4);
    return text;
}
