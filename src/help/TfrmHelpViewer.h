#pragma once

#include <QUrl>
#include <QWidget>

class QLineEdit;
class QTextBrowser;
class QToolButton;

// The program's own window for a help document, used when no application of
// the desktop opens it: the document with its links, Back and Forward, and a
// find box (Ctrl+F, Enter finds the next match). Esc closes it.
class TfrmHelpViewer : public QWidget {
    Q_OBJECT
public:
    explicit TfrmHelpViewer(QWidget* parent = nullptr);

    // Shows `document` (a local HTML file) from its top.
    void showDocument(const QUrl& document);
    // Finds the next occurrence of `text` (case-insensitive), from the top
    // again once the end is reached; false when the document has none.
    bool find(const QString& text);

    QTextBrowser* browser = nullptr;
    QToolButton* btnBack = nullptr;
    QToolButton* btnForward = nullptr;
    QLineEdit* edFind = nullptr;
};
