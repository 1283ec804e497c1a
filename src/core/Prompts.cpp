#include "Prompts.h"

#include "LedgroveError.h"

namespace {

// Used until the application installs its own: every prompt is an error, so
// logic that prompts by accident in a headless context is noticed at once.
class NoPrompts final : public Prompts {
public:
    void information(const QString& t) override { fail(t); }
    void warning(const QString& t) override { fail(t); }
    void error(const QString& t) override { fail(t); }
    // The comma expression only gives the function its return value; fail throws before that value
    // is reached.
    bool yesNo(const QString& t) override { return fail(t), false; }
    Answer yesNoCancel(const QString& t) override { return fail(t), Answer::Cancel; }
    bool okCancel(const QString& t) override { return fail(t), false; }
    QString openFile(const QString& t, const QString&, const QString&) override { return fail(t), QString(); }
    QString saveFile(const QString& t, const QString&, const QString&, const QString&) override {
        return fail(t), QString();
    }
    QString pickFolder(const QString& t, const QString&) override { return fail(t), QString(); }

private:
    [[noreturn]] static void fail(const QString& text) {
        throw LedgroveError(QStringLiteral("No prompt handler installed for: ") + text);
    }
};

std::unique_ptr<Prompts>& slot() {
    static std::unique_ptr<Prompts> current = std::make_unique<NoPrompts>();
    return current;
}

} // namespace

Prompts& Prompts::instance() {
    return *slot();
}

void Prompts::install(std::unique_ptr<Prompts> prompts) {
    // A null pointer puts the throwing default back, so instance() always has an object to return.
    slot() = prompts ? std::move(prompts) : std::make_unique<NoPrompts>();
}

void Prompts::showError(const std::exception& e) {
    // The flag drops an error raised while another is on screen. Because every exception from the
    // handler is swallowed, the flag is always reset afterwards.
    static bool showing = false;
    if (showing)
        return;
    showing = true;
    try {
        instance().error(errorMessage(e));
    } catch (...) {
    }
    showing = false;
}
