// The main window's info ticker (InfoPanel): a text that scrolls from the right edge to the left
// once, then stops and reports the end (OnStopPlay). It is drawn as plain text.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QTimer;

class TInfoTicker : public QWidget {
    Q_OBJECT
public:
    explicit TInfoTicker(QWidget *parent = nullptr);

    // The text that runs (line breaks shown as blanks).
    QString Lines() const { return FLines; }
    void SetLines(const QString &lines);
    // A run from the right edge.
    void Start();
    void Stop();
    bool Running() const;

    // The scroll step (ScrollTimer's handler): the text moves left; once it has left the
    // panel the ticker stops and OnStopPlay runs.
    void ScrollTimerTimer();
    QTimer *ScrollTimer = nullptr;
    std::function<void()> OnStopPlay;

    // Where the text's left edge stands now.
    int Offset() const { return FOffset; }
    static constexpr int kStep = 2;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int TextWidth() const;
    QString FLines;
    int FOffset = 0;
};
