#include "CliRegistry.h"

#include <QCoreApplication>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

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
// with one dash). A value that merely reads "--pdf" hands the command over
// needlessly, which does no harm: the other program runs every command.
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

// ledgrove-cli-pdf in the folder of this program.
std::string printingProgram() {
    char self[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::string path = n > 0 ? std::string(self, size_t(n)) : std::string();
    const size_t slash = path.rfind('/');
    return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + "ledgrove-cli-pdf";
}

} // namespace

int main(int argc, char** argv) {
    // Printed reports are drawn with Qt Gui, and loading it takes longer than
    // many a command does. This program never loads it: a report to be
    // printed is handed over, command line and all, to ledgrove-cli-pdf, the
    // same commands with the drawing.
    if (std::strcmp(commandWord(argc, argv), "report") == 0 && printsPdf(argc, argv)) {
        const std::string program = printingProgram();
        ::execv(program.c_str(), argv);
        std::fprintf(stderr,
                     "The report cannot be printed: %s cannot be started (%s). It is built beside ledgrove-cli.\n",
                     program.c_str(), std::strerror(errno));
        return 1;
    }
    QCoreApplication app(argc, argv);
    return runCliProcess();
}
