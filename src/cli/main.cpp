#include "CliRegistry.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

QtMessageHandler previousHandler = nullptr;

// Qt Gui asks for the runtime folder while it starts and warns on every ask
// when XDG_RUNTIME_DIR is not set, as in a plain shell or a cron job; it then
// uses a private folder of its own. A report run needs none of it, so the
// warning is not passed on; every other message is.
void quietRuntimeFolder(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    if (previousHandler)
        previousHandler(type, context, message);
}

// The command's first word, past the global options that may precede it
// ("ledgrove-cli --data-dir DIR report ...").
const char* commandWord(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--data-dir") == 0 || std::strcmp(a, "--output") == 0 || std::strcmp(a, "-data-dir") == 0 ||
            std::strcmp(a, "-output") == 0)
            ++i;
        else if (a[0] != '-')
            return a;
    }
    return "";
}

// Whether the command line asks for a PDF ("--pdf FILE", "--pdf=FILE", or
// with one dash): only printing needs Qt Gui. A value that merely reads
// "--pdf" starts Qt Gui needlessly, which does no harm.
bool printsPdf(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (a[0] == '-' && a[1] == '-')
            ++a;
        if (std::strcmp(a, "-pdf") == 0 || std::strncmp(a, "-pdf=", 5) == 0)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    // Printed reports are drawn with Qt Gui: the report command that prints
    // one runs under a QGuiApplication on the offscreen platform, so it needs
    // no display either. Starting the platform costs more than many a
    // command takes, so a report that only writes its rows goes without.
    std::unique_ptr<QCoreApplication> app;
    if (std::strcmp(commandWord(argc, argv), "report") == 0 && printsPdf(argc, argv)) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        previousHandler = qInstallMessageHandler(quietRuntimeFolder);
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("ledgrove-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(LEDGROVE_VERSION));
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    const int status = runCli(args, out, err);
    out.flush();
    err.flush();
    return status;
}
