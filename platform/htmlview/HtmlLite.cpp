#include "platform/htmlview/HtmlLite.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <utility>

// The document asks the view for every resource. QTextDocument's own loader would read a file
// named by the source when the view gives nothing; this one never does.
class ThtmlLite::TDocument : public QTextDocument {
public:
    explicit TDocument(ThtmlLite *view) : QTextDocument(view), FView(view) {}

protected:
    QVariant loadResource(int type, const QUrl &name) override {
        return FView->loadResource(type, name);
    }

private:
    ThtmlLite *FView;
};

ThtmlLite::ThtmlLite(QWidget *parent) : QTextBrowser(parent) {
    setDocument(new TDocument(this));
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setUndoRedoEnabled(false);
    document()->setUndoRedoEnabled(false);
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::black);
    p.setColor(QPalette::Text, Qt::white);
    setPalette(p);
    QFont f(QStringLiteral("Times New Roman"));
    f.setStyleHint(QFont::Serif);
    document()->setDefaultFont(f);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl &url) {
        if (OnHotSpotClick)
            OnHotSpotClick(url.toString());
    });
}

void ThtmlLite::AppendLine(const QString &html) {
    QTextDocument *doc = document();
    const int before = FLineBlocks.isEmpty() ? 0 : doc->blockCount();
    QTextCursor cursor(doc);
    cursor.movePosition(QTextCursor::End);
    if (!FLineBlocks.isEmpty())
        cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    cursor.insertHtml(html);
    FLineBlocks.append(std::max(1, doc->blockCount() - before));
    FLineHtml.append(html);
}

void ThtmlLite::RemoveFirstLine() {
    if (FLineBlocks.isEmpty())
        return;
    const int blocks = FLineBlocks.takeFirst();
    FLineHtml.removeFirst();
    QTextDocument *doc = document();
    if (FLineBlocks.isEmpty()) {
        doc->clear();
        return;
    }
    if (++FRemovedSinceRenewal >= std::max(1000, int(FLineBlocks.size()))) {
        Renew();
        return;
    }
    QTextCursor cursor(doc);
    cursor.movePosition(QTextCursor::Start);
    const QTextBlock next = doc->findBlockByNumber(blocks);
    cursor.setPosition(next.isValid() ? next.position() : doc->characterCount() - 1,
                       QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

void ThtmlLite::Renew() {
    QTextDocument *old = document();
    auto *fresh = new TDocument(this);
    fresh->setUndoRedoEnabled(false);
    fresh->setDefaultFont(old->defaultFont());
    fresh->setDefaultStyleSheet(old->defaultStyleSheet());
    fresh->setDocumentMargin(old->documentMargin());
    const QList<QString> lines = std::exchange(FLineHtml, {});
    FLineBlocks.clear();
    FRemovedSinceRenewal = 0;
    ++FRenewals;
    setDocument(fresh);
    delete old;
    for (const QString &line : lines)
        AppendLine(line);
}

void ThtmlLite::Clear() {
    FLineBlocks.clear();
    FLineHtml.clear();
    FRemovedSinceRenewal = 0;
    document()->clear();
}

void ThtmlLite::ScrollToEnd() {
    // The end is known only once the document is laid out: lines that arrive together (a
    // payload of many lines, a burst between two turns of the event loop) are laid out and
    // scrolled once, when the loop next runs.
    if (FScrollPending)
        return;
    FScrollPending = true;
    QTimer::singleShot(0, this, [this] {
        FScrollPending = false;
        QScrollBar *bar = verticalScrollBar();
        bar->setValue(bar->maximum());
    });
}

QVariant ThtmlLite::loadResource(int type, const QUrl &name) {
    if (type == QTextDocument::ImageResource && OnImageRequest) {
        const QImage image = OnImageRequest(name.toString());
        if (!image.isNull())
            return image;
    }
    // Nothing is read from files, resources or the network.
    return QVariant();
}
