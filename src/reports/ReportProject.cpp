/*
 * Implements the project's lifecycle. open() reads and parses the project file, setParameter()
 * collects values, and execute() copies the connection's rows into a ReportData and hands it to
 * the output. Connection and parameter names are stored in lower case, which is what makes their
 * lookups case-insensitive.
 */
#include "ReportProject.h"

#include "Clock.h"
#include "LedgroveError.h"
#include "ReportData.h"
#include "ReportOutput.h"
#include "TableView.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

void ReportProject::addConnection(const QString& name, TableView* table) {
    m_connections.insert(name.toLower(), table);
}

TableView* ReportProject::connection(const QString& name) const {
    return m_connections.value(name.toLower(), nullptr);
}

void ReportProject::open() {
    // Closing first clears the open flag and any earlier parameters, so a failed open leaves the
    // project closed.
    close();
    const QFileInfo info(m_projectFile);
    const QString name = info.fileName();
    const QString folder = QDir::toNativeSeparators(info.absolutePath());
    if (!info.isFile())
        throw LedgroveError(
            QStringLiteral("The report project \"%1\" was not found in the folder \"%2\".").arg(name, folder));
    QFile file(m_projectFile);
    if (!file.open(QIODevice::ReadOnly))
        throw LedgroveError(QStringLiteral("The report project \"%1\" in the folder \"%2\" could not be read: %3.")
                                .arg(name, folder, file.errorString()));
    // fromJson may throw; m_open is set only after it returns, so an invalid file never counts as
    // open.
    m_definition = ReportDefinition::fromJson(file.readAll(), name);
    m_open = true;
}

void ReportProject::close() {
    m_open = false;
    m_parameters.clear();
}

void ReportProject::setParameter(const QString& name, const QString& value) {
    m_parameters.insert(name.toLower(), value);
}

void ReportProject::execute() {
    if (!m_open)
        throw LedgroveError(QStringLiteral("No report project is open."));
    const QString projectName = QFileInfo(m_projectFile).fileName();
    TableView* table = connection(m_definition.connection);
    if (!table)
        throw LedgroveError(QStringLiteral("The report project \"%1\" reads the data connection \"%2\", which the "
                                           "program does not offer.")
                                .arg(projectName, m_definition.connection));
    if (!m_output)
        throw LedgroveError(QStringLiteral("The report \"%1\" has no output.").arg(m_definition.title));
    if (!table->isOpen())
        table->open();

    ReportData data;
    data.definition = m_definition;
    data.parameters = m_parameters;
    data.fields = m_definition.fields();
    data.printedAt = Clock::now();
    QVector<int> columns;
    // Every field the layout reads is resolved to a column index before any row is copied, so an
    // unknown field fails before any data is gathered.
    for (const QString& field : data.fields) {
        const int index = table->fieldIndex(field);
        if (index < 0)
            throw LedgroveError(QStringLiteral("The report project \"%1\" reads the field \"%2\", which \"%3\" does "
                                               "not have.")
                                    .arg(projectName, field, table->table().name));
        columns << index;
    }
    const int rows = table->rowCount();
    data.rows.reserve(size_t(rows));
    for (int r = 0; r < rows; ++r) {
        QVector<QVariant> values;
        values.reserve(columns.size());
        for (int index : columns)
            values << table->valueAt(r, index);
        data.rows.push_back(std::move(values));
    }
    // The data is moved, so the output holds its own copy of the rows and can paint again from it
    // after the table changes.
    m_output->produce(std::move(data));
}
