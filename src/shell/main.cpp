/*
 * Hands the command line to runLedgrove and returns its result as the process exit code.
 */
#include "LedgroveShell.h"

int main(int argc, char** argv) {
    return runLedgrove(argc, argv);
}
