#include "media/GraphConfigForm.h"

#include "core/ui/DialogKit.h"
#include "core/wire/Guard.h"
#include "media/VCap.h"
#include "platform/vcl/Codec.h"
#include "platform/vcl/Dialogs.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

TFGraphConfig::TFGraphConfig(QWidget *parent) : QDialog(parent) {
    setObjectName("FGraphConfig");
    setWindowTitle(QStringLiteral("Camera capture configuration."));
    setFixedSize(300, 118);
    GroupBox1 = new QGroupBox(QStringLiteral(" Capture Source"), this);
    GroupBox1->setObjectName("GroupBox1");
    GroupBox1->setGeometry(8, 6, 284, 62);
    Label1 = new QLabel(QStringLiteral("Video"), GroupBox1);
    Label1->setObjectName("Label1");
    Label1->setGeometry(10, 28, 40, 20);
    cbVSources = new QComboBox(GroupBox1);
    cbVSources->setObjectName("cbVSources");
    cbVSources->setGeometry(54, 26, 220, 24);
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName("Button1");
    Button1->setGeometry(132, 80, 75, 27);
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    Button2->setObjectName("Button2");
    Button2->setGeometry(215, 80, 75, 27);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    // Must follow the creation of cbVSources, which it fills.
    FormCreate();
    dialogkit::CentreOnDesktop(this);
}

void TFGraphConfig::FormCreate() {
    cbVSources->clear();
    cbVSources->addItems(VCap::GetVideoSourceNames(false));
}

bool TellWhenNoCamera() {
    if (!VCap::GetVideoSourceNames(false).isEmpty())
        return false;
    vcl::ShowInformation(QString::fromLatin1(kNoCameraText));
    return true;
}

bool ShowGraphConfig(TGraphConfig *config, const QString &folder) {
    if (!config || TellWhenNoCamera())
        return false;
    TFGraphConfig dialog; // no parent: nothing that can go while it is up
    LoadCamConfigFile(folder, *config);
    const QString source = vcl::FromAnsi(config->VCapSource);
    // A stored camera that is not there now chooses none: OK then stores no camera rather than
    // whichever happens to be listed first.
    dialog.cbVSources->setCurrentIndex(-1);
    for (int i = 0; i < dialog.cbVSources->count(); ++i) {
        if (dialog.cbVSources->itemText(i) == source) {
            dialog.cbVSources->setCurrentIndex(i);
            break;
        }
    }
    if (dialog.exec() != QDialog::Accepted)
        return false;
    config->Reset();
    config->WantPreview = config->WantCapture = config->WantBitmaps = true;
    config->WantDVAudio = config->DoPreallocFile = config->UseTempFile = config->WantAudio =
        config->WantAudioPreview = false;
    config->VCapSource = vcl::ToAnsi(dialog.cbVSources->currentText());
    config->ACapSource.clear();
    config->VComp.clear();
    config->AComp.clear();
    config->VCompState.clear();
    return true;
}
