// The chat view's HTML viewer: a QTextBrowser that shows chat lines as blocks appended at the
// end (a new line never reloads the others), asks its owner for pictures instead of reading
// them itself, and reports link clicks to its owner instead of following them.
#pragma once

#include <QImage>
#include <QList>
#include <QTextBrowser>

#include <functional>

class ThtmlLite : public QTextBrowser {
    Q_OBJECT
public:
    explicit ThtmlLite(QWidget *parent = nullptr);

    // Appends one line (an HTML fragment) after the others.
    void AppendLine(const QString &html);
    // Removes the oldest line. Once as many lines have left as the view shows (and at least
    // 1000), the view moves its lines into a fresh document: a document keeps the text and the
    // formats of removed lines, so a long chat would otherwise grow without end.
    void RemoveFirstLine();
    // How many fresh documents the view has started (tests and measurements read it).
    int Renewals() const { return FRenewals; }
    int LineCount() const { return int(FLineBlocks.size()); }
    void Clear();
    // The view scrolled to its end (the largest vertical position) when the event loop next
    // runs, once for all the lines added until then.
    void ScrollToEnd();

    // A click on a link: the owner decides what to open; the view never follows a link.
    std::function<void(const QString &url)> OnHotSpotClick;
    // A picture the document refers to. The owner answers a picture it has (or a null image:
    // nothing is shown); the view itself never reads a file or the network.
    std::function<QImage(const QString &source)> OnImageRequest;

protected:
    QVariant loadResource(int type, const QUrl &name) override;

private:
    class TDocument;

    void Renew();

    // How many text blocks each shown line took (a line's HTML may hold paragraphs), and each
    // line's HTML for a fresh document.
    QList<int> FLineBlocks;
    QList<QString> FLineHtml;
    int FRemovedSinceRenewal = 0;
    int FRenewals = 0;
    bool FScrollPending = false;
};
