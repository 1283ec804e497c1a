#pragma once

#include "Prompts.h"

#include <QStringList>
#include <QVariant>
#include <deque>

// A Prompts fake for tests: answers the prompts it was told to expect, in
// order, and records a failure for any prompt it did not expect. What was
// expected but never asked is reported by unused().
class ScriptedPrompts final : public Prompts {
public:
    enum class Kind { Information, Warning, Error, YesNo, YesNoCancel, OkCancel, OpenFile, SaveFile, PickFolder };

    // Installs a fresh fake as the program's prompts and returns it (owned by Prompts).
    static ScriptedPrompts& install();

    // `text` must occur in the prompt's text (or title, for dialogs); empty matches any.
    // Answers: bool for yes/no and ok/cancel, Prompts::Answer for yes/no/cancel,
    // a path string for the file and folder dialogs.
    ScriptedPrompts& expect(Kind kind, const QString& text, const QVariant& answer = QVariant());

    QStringList unused() const; // expected prompts never asked, described
    const QStringList& failures() const { return m_failures; }
    const QStringList& seen() const { return m_seen; } // every prompt asked, "Kind: text"
    void clear();

    void information(const QString& text) override;
    void warning(const QString& text) override;
    void error(const QString& text) override;
    bool yesNo(const QString& text) override;
    Answer yesNoCancel(const QString& text) override;
    bool okCancel(const QString& text) override;
    QString openFile(const QString& title, const QString& filter, const QString& startDir) override;
    QString saveFile(const QString& title, const QString& filter, const QString& defaultSuffix,
                     const QString& suggestedName) override;
    QString pickFolder(const QString& title, const QString& startDir) override;

private:
    struct Expected {
        Kind kind;
        QString text;
        QVariant answer;
    };
    QVariant take(Kind kind, const QString& text);

    std::deque<Expected> m_expected;
    QStringList m_seen;
    QStringList m_failures;
};

// Checks that every expected prompt was asked and no unexpected one was.
#define VERIFY_PROMPTS(p)                                                                                              \
    do {                                                                                                               \
        QVERIFY2((p).failures().isEmpty(), qPrintable((p).failures().join(QStringLiteral("; "))));                     \
        QVERIFY2((p).unused().isEmpty(),                                                                               \
                 qPrintable(QStringLiteral("never asked: ") + (p).unused().join(QStringLiteral("; "))));               \
    } while (false)
