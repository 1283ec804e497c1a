// ledgrove-cli-pdf: ledgrove-cli's commands with the report engine's
// drawing. ledgrove-cli hands it every command line that prints a report to
// PDF; it runs any other just as ledgrove-cli does.
#include "CliRegistry.h"
#include "PdfReportOutput.h"

#include <QGuiApplication>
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

std::unique_ptr<PagedReportOutput> pdfOutput(const QString& fileName) {
    return std::make_unique<PdfReportOutput>(fileName);
}

} // namespace

int main(int argc, char** argv) {
    // The offscreen platform: printing needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    previousHandler = qInstallMessageHandler(quietRuntimeFolder);
    QGuiApplication app(argc, argv);
    setPdfOutputFactory(pdfOutput);
    return runCliProcess();
}
