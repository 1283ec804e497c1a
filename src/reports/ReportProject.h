#pragma once

#include "ReportDefinition.h"

#include <QHash>
#include <QString>

class ReportOutput;
class TableView;

// The report engine's project: loads a report project file ("*.rav"), takes
// named string parameters, reads its rows through a named data connection
// (a work table read in its view's order) and sends the laid-out report to an
// output. Used as: setProjectFile, open, setParameter..., execute, close.
class ReportProject {
public:
    // Offers a work table to report projects under a connection name (the
    // view is not owned; execute() opens it when closed).
    void addConnection(const QString& name, TableView* table);
    TableView* connection(const QString& name) const; // case-insensitive; null if unknown

    // Where executed reports go (not owned). Must be set before execute().
    void setOutput(ReportOutput* output) { m_output = output; }
    ReportOutput* output() const { return m_output; }

    void setProjectFile(const QString& path) { m_projectFile = path; }
    const QString& projectFile() const { return m_projectFile; }

    // Reads and checks the project file. Throws LedgroveError naming the file
    // and its folder when it is missing, unreadable or not a valid project.
    // Parameters set before open() are forgotten.
    void open();
    void close();
    bool isOpen() const { return m_open; }
    const ReportDefinition& definition() const { return m_definition; }

    // Named string parameters (names without regard to case).
    void setParameter(const QString& name, const QString& value);
    QString parameter(const QString& name) const { return m_parameters.value(name.toLower()); }

    // Reads the connection's rows and produces the report on the output;
    // returns when the output is done. Throws LedgroveError when no project is
    // open, its connection or one of its fields is unknown, or there is no output.
    void execute();

private:
    QHash<QString, TableView*> m_connections; // lower-case name → view
    ReportOutput* m_output = nullptr;
    QString m_projectFile;
    bool m_open = false;
    ReportDefinition m_definition;
    QHash<QString, QString> m_parameters;
};
