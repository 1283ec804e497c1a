#pragma once

#include "CliCommand.h"

#include <memory>
#include <vector>

class PagedReportOutput;

// Every command of ledgrove-cli, and the dispatch of a command line to one.
class CliRegistry {
public:
    void add(CliCommand command);
    const std::vector<CliCommand>& commands() const { return m_commands; }
    // The command whose name matches the most leading words of `args`, or null.
    const CliCommand* find(const QStringList& args) const;

    // The registry with every feature's commands.
    static CliRegistry all();

private:
    std::vector<CliCommand> m_commands;
};

// Runs one command line (without the program name): exit status 0 on
// success, 1 on an error (its message on `err`), 2 on a usage error.
int runCli(const QStringList& args, QTextStream& out, QTextStream& err);

// The process around runCli(): names the application, runs the command line
// of the QCoreApplication (or QGuiApplication) already made, and returns the
// exit status.
int runCliProcess();

// Where `report --pdf FILE` draws: the PDF output for FILE. Drawing needs Qt
// Gui, which ledgrove-cli never loads: it hands such a command line over to
// ledgrove-cli-pdf, which sets this before it runs the command. Without it
// the report command refuses to print.
using PdfOutputFactory = std::unique_ptr<PagedReportOutput> (*)(const QString& fileName);
void setPdfOutputFactory(PdfOutputFactory factory);

// Each feature's commands, registered by CliRegistry::all().
void addAccountCommands(CliRegistry& registry);
void addRegisterCommands(CliRegistry& registry);
void addEntryCommands(CliRegistry& registry);
void addReminderCommands(CliRegistry& registry);
void addCheckCommands(CliRegistry& registry);
void addBackupCommands(CliRegistry& registry);
void addExportCommands(CliRegistry& registry);
void addInquiryCommands(CliRegistry& registry);
void addReportCommands(CliRegistry& registry);
void addImportCommands(CliRegistry& registry);
void addReconcileCommands(CliRegistry& registry);
void addReferenceCommands(CliRegistry& registry);
