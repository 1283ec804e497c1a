/*
 * Declares the desktop implementation of Prompts: each override opens a modal dialog over the
 * active window and returns the user's answer, or an empty string when a file or folder choice is
 * cancelled.
 */
#pragma once

#include "Prompts.h"

// Message boxes and file dialogs of the desktop, parented to the active window.
class QtPrompts final : public Prompts {
public:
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
};
