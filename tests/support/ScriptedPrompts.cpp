/*
 * Implements the scripted Prompts fake. Every prompt method hands its kind and text to take(),
 * which compares them with the front of the expectation queue and always adds the prompt to the
 * seen list. On a match, take() pops the entry and returns its scripted answer. Otherwise it logs
 * a failure and returns an invalid QVariant, which each method turns into its own fallback answer.
 * A test must queue its expectations with expect() before the code under test asks, and they are
 * matched strictly in queue order.
 */
#include "ScriptedPrompts.h"

#include <QTest>

namespace {
// The array is indexed by the enum's integer value, so its names must stay in the same order as
// Kind; for example, Kind::OkCancel is 5 and maps to "OkCancel".
QString kindName(ScriptedPrompts::Kind k) {
    static const char* names[] = {"Information", "Warning",  "Error",    "YesNo",     "YesNoCancel",
                                  "OkCancel",    "OpenFile", "SaveFile", "PickFolder"};
    return QString::fromLatin1(names[int(k)]);
}
} // namespace

// The reference is taken before the unique_ptr is moved into Prompts, and it stays valid only
// while Prompts keeps that object installed.
ScriptedPrompts& ScriptedPrompts::install() {
    auto fake = std::make_unique<ScriptedPrompts>();
    ScriptedPrompts& ref = *fake;
    Prompts::install(std::move(fake));
    return ref;
}

ScriptedPrompts& ScriptedPrompts::expect(Kind kind, const QString& text, const QVariant& answer) {
    m_expected.push_back(Expected{kind, text, answer});
    return *this;
}

QStringList ScriptedPrompts::unused() const {
    QStringList out;
    for (const auto& e : m_expected)
        out << kindName(e.kind) + QStringLiteral(": ") + e.text;
    return out;
}

void ScriptedPrompts::clear() {
    m_expected.clear();
    m_seen.clear();
    m_failures.clear();
}

// Matching is by kind and substring: an expected text of "saved" matches the prompt "File saved.",
// and an empty expected text matches any prompt of that kind. A mismatch leaves the queue as it
// was, so the expected entry is still reported by unused().
QVariant ScriptedPrompts::take(Kind kind, const QString& text) {
    m_seen << kindName(kind) + QStringLiteral(": ") + text;
    if (m_expected.empty() || m_expected.front().kind != kind || !text.contains(m_expected.front().text)) {
        const QString wanted = m_expected.empty()
                                   ? QStringLiteral("nothing")
                                   : kindName(m_expected.front().kind) + QStringLiteral(": ") + m_expected.front().text;
        const QString msg =
            QStringLiteral("unexpected prompt %1: \"%2\" (expected %3)").arg(kindName(kind), text, wanted);
        m_failures << msg;
        qWarning("%s", qPrintable(msg));
        return {};
    }
    const QVariant answer = m_expected.front().answer;
    m_expected.pop_front();
    return answer;
}

void ScriptedPrompts::information(const QString& text) {
    take(Kind::Information, text);
}
void ScriptedPrompts::warning(const QString& text) {
    take(Kind::Warning, text);
}
void ScriptedPrompts::error(const QString& text) {
    take(Kind::Error, text);
}
// On an unexpected prompt take returns an invalid QVariant, so yesNo and okCancel answer false and
// the file and folder dialogs return an empty string.
bool ScriptedPrompts::yesNo(const QString& text) {
    return take(Kind::YesNo, text).toBool();
}
// An invalid answer, from an unexpected prompt or an expectation queued without an answer, becomes
// Cancel here.
Prompts::Answer ScriptedPrompts::yesNoCancel(const QString& text) {
    const QVariant a = take(Kind::YesNoCancel, text);
    return a.isValid() ? a.value<Prompts::Answer>() : Answer::Cancel;
}
bool ScriptedPrompts::okCancel(const QString& text) {
    return take(Kind::OkCancel, text).toBool();
}
QString ScriptedPrompts::openFile(const QString& title, const QString&, const QString&) {
    return take(Kind::OpenFile, title).toString();
}
QString ScriptedPrompts::saveFile(const QString& title, const QString&, const QString&, const QString&) {
    return take(Kind::SaveFile, title).toString();
}
QString ScriptedPrompts::pickFolder(const QString& title, const QString&) {
    return take(Kind::PickFolder, title).toString();
}
