#pragma once

#include <QString>
#include <stdexcept>

// An error whose message is the text the user sees in the error box.
class LedgroveError : public std::runtime_error {
public:
    explicit LedgroveError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const noexcept { return m_message; }

private:
    QString m_message;
};

// The user-facing text of any exception: the LedgroveError message or what().
QString errorMessage(const std::exception& e);
