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
    // Removes the oldest line.
    void RemoveFirstLine();
    int LineCount() const { return int(FLineBlocks.size()); }
    void Clear();
    // The view scrolled to its end (the largest vertical position).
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

    // How many text blocks each shown line took (a line's HTML may hold paragraphs).
    QList<int> FLineBlocks;
};
