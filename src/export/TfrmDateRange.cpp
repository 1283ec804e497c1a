/*
 * Builds the date-range dialog and the helper that runs it. The constructor lays out two DateEntry
 * fields and OK/Cancel buttons, and OK checks both entries before accepting. showEvent resets the
 * defaults on every show, and ShowDateRangeDialog reads the dates only after an accepted exec.
 */
#include "TfrmDateRange.h"

#include "Clock.h"
#include "DateEntry.h"
#include "Dates.h"
#include "LedgroveApplication.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmDateRange::TfrmDateRange(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmDateRange"));
    setWindowTitle(QStringLiteral("Date Range"));
    auto makeDate = [this](const char* name) {
        auto* edit = new DateEntry(this);
        edit->setObjectName(QString::fromLatin1(name));
        return edit;
    };
    lblStart = new QLabel(QStringLiteral("Start Date"), this);
    dtpStart = makeDate("dtpStart");
    lblEnd = new QLabel(QStringLiteral("End Date"), this);
    dtpEnd = makeDate("dtpEnd");

    auto* buttons = new QDialogButtonBox(this);
    btnOK = buttons->addButton(QDialogButtonBox::Ok);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setText(QStringLiteral("OK"));
    btnOK->setDefault(true);
    btnCancel = buttons->addButton(QDialogButtonBox::Cancel);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setText(QStringLiteral("Cancel"));
    // OK reads both dates as typed; a date that cannot be read is named and the dialog stays.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        try {
            // Called only for its throw; the values are dropped, and ShowDateRangeDialog reads
            // date() once the dialog is accepted.
            dtpStart->checkedDate();
            dtpEnd->checkedDate();
        } catch (const std::exception& e) {
            LedgroveApplication::reportError(e);
            return;
        }
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* form = new QFormLayout;
    form->addRow(lblStart, dtpStart);
    form->addRow(lblEnd, dtpEnd);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

void TfrmDateRange::showEvent(QShowEvent* event) {
    const QDate today = Clock::today();
    // Set in showEvent rather than the constructor, so a dialog shown again starts from the
    // current date. The year's start is taken from the same today value.
    dtpStart->setDate(QDate(today.year(), 1, 1));
    dtpEnd->setDate(today);
    // Focus on OK means Enter accepts the defaults straight away.
    btnOK->setFocus();
    QDialog::showEvent(event);
}

bool ShowDateRangeDialog(QWidget* parent, QDate& startDate, QDate& endDate) {
    // The dialog lives on the stack, so it is freed when the function returns on either path.
    TfrmDateRange dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // These reads are reached only after the OK handler found both entries readable.
    startDate = dialog.dtpStart->date();
    endDate = dialog.dtpEnd->date();
    return true;
}
