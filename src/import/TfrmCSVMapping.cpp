/*
 * A modal dialog that maps a bank CSV file's columns to transaction fields and records how the
 * bank writes the file, with a preview of the first rows as they would be read. Execute loads the
 * account's stored mapping and settings, splits the file and fills every list. A change to the
 * delimiter, header line or encoding re-splits the file; a mapping change re-guesses the date
 * order, decimal mark and indicator column from the cells, then redraws the preview. m_loading is
 * raised during programmatic updates so the change handlers ignore them. OK saves both for the
 * account.
 */
#include "TfrmCSVMapping.h"

#include "CSVReader.h"
#include "Dates.h"
#include "ImportCommon.h"
#include "ImportRun.h"
#include "LedgroveApplication.h"
#include "LedgroveError.h"
#include "TDataModule2.h"
#include "WindowPlacement.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Stored as cbHeaderLine's item data; currentSettings turns them into a HeaderLine of the spin
// value, -1 or 0.
enum HeaderMode { Automatic = 0, LineNumber = 1, NoHeader = 2 };

// When no item carries `data`, the current choice is left as it is; a stored encoding outside the
// three listed is one such case.
void selectData(QComboBox* cb, const QString& data) {
    const int i = cb->findData(data);
    if (i >= 0)
        cb->setCurrentIndex(i);
}

QString dataOf(const QComboBox* cb) {
    return cb->currentData().toString();
}

// The preview's text for a cell the reader could not take.
QString unreadable(const QString& text) {
    return QStringLiteral("unreadable: ") + text.trimmed();
}

} // namespace

// Builds and wires the widgets only; the lists stay empty until Execute calls load.
TfrmCSVMapping::TfrmCSVMapping(TDataModule2& dm, int account, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_account(account) {
    setObjectName(QStringLiteral("frmCSVMapping"));
    setWindowTitle(QStringLiteral("CSV Mapping Form"));
    setModal(true);

    auto* outer = new QVBoxLayout(this);
    lblHeading = new QLabel(QStringLiteral("CSV Column Mapping"), this);
    lblHeading->setObjectName(QStringLiteral("lblHeading"));
    QFont big = lblHeading->font();
    big.setPixelSize(22);
    big.setBold(true);
    lblHeading->setFont(big);
    lblHeading->setAlignment(Qt::AlignCenter);
    outer->addWidget(lblHeading);

    // One form for the lists and the settings, so that their labels align.
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    const auto combo = [this](const char* name) {
        auto* cb = new QComboBox(this);
        cb->setObjectName(QString::fromLatin1(name));
        cb->setEditable(false);
        cb->setMinimumWidth(300);
        cb->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        return cb;
    };
    const auto addList = [&](const char* name, const char* label) {
        QComboBox* cb = combo(name);
        form->addRow(QString::fromLatin1(label), cb);
        return cb;
    };
    // One list per mapping key, in the keys' order.
    for (const CSVMapKey& k : kCSVMapKeys)
        m_lists.append(addList(k.list, k.label));
    // Named handles into m_lists, found by the field each list sets.
    cbDate = listOf(&TCSVMap::DateCol);
    cbAmount = listOf(&TCSVMap::AmountCol);
    cbAmountDebit = listOf(&TCSVMap::AmountDebitCol);
    cbAmountCredit = listOf(&TCSVMap::AmountCreditCol);
    cbMemo = listOf(&TCSVMap::MemoCol);
    cbCategory = listOf(&TCSVMap::CategoryCol);
    cbFITID = listOf(&TCSVMap::FITIDCol);
    cbTransID = listOf(&TCSVMap::TransIDCol);
    cbNote = listOf(&TCSVMap::NoteCol);
    cbBalance = listOf(&TCSVMap::BalanceCol);

    auto* settingsHeading = new QLabel(QStringLiteral("How the bank writes the file"), this);
    settingsHeading->setObjectName(QStringLiteral("lblSettings"));
    QFont bold = settingsHeading->font();
    bold.setBold(true);
    settingsHeading->setFont(bold);
    form->addRow(settingsHeading);

    cbDelimiter = addList("cbDelimiter", "Delimiter");
    cbDelimiter->addItem(QStringLiteral("Comma ( , )"), QStringLiteral(","));
    cbDelimiter->addItem(QStringLiteral("Semicolon ( ; )"), QStringLiteral(";"));
    cbDelimiter->addItem(QStringLiteral("Tab"), QStringLiteral("\t"));

    auto* headerRow = new QHBoxLayout;
    cbHeaderLine = combo("cbHeaderLine");
    cbHeaderLine->setMinimumWidth(0);
    cbHeaderLine->addItem(QStringLiteral("Automatic (the line naming the date column)"), int(Automatic));
    cbHeaderLine->addItem(QStringLiteral("Line number"), int(LineNumber));
    cbHeaderLine->addItem(QStringLiteral("No header line"), int(NoHeader));
    spnHeaderLine = new QSpinBox(this);
    spnHeaderLine->setObjectName(QStringLiteral("spnHeaderLine"));
    // A placeholder range; load widens it to cover the file's lines.
    spnHeaderLine->setRange(1, 1);
    spnHeaderLine->setMinimumWidth(70);
    headerRow->addWidget(cbHeaderLine, 1);
    headerRow->addWidget(spnHeaderLine);
    form->addRow(QStringLiteral("Header Line"), headerRow);

    cbDateOrder = addList("cbDateOrder", "Date Order");
    cbDateOrder->addItem(QStringLiteral("Month/Day/Year"), QStringLiteral("mdy"));
    cbDateOrder->addItem(QStringLiteral("Day/Month/Year"), QStringLiteral("dmy"));
    cbDateOrder->addItem(QStringLiteral("Year/Month/Day"), QStringLiteral("ymd"));

    cbDecimal = addList("cbDecimal", "Decimal Mark");
    cbDecimal->addItem(QStringLiteral("Point ( 1,234.56 )"), QStringLiteral("."));
    cbDecimal->addItem(QStringLiteral("Comma ( 1.234,56 )"), QStringLiteral(","));

    auto* indicatorRow = new QHBoxLayout;
    cbIndicator = combo("cbIndicator");
    cbIndicator->setMinimumWidth(120);
    edIndicatorDebit = new QLineEdit(this);
    edIndicatorDebit->setObjectName(QStringLiteral("edIndicatorDebit"));
    edIndicatorDebit->setPlaceholderText(QStringLiteral("e.g. D"));
    edIndicatorCredit = new QLineEdit(this);
    edIndicatorCredit->setObjectName(QStringLiteral("edIndicatorCredit"));
    edIndicatorCredit->setPlaceholderText(QStringLiteral("e.g. C"));
    auto* lblDebit = new QLabel(QStringLiteral("&Out:"), this);
    lblDebit->setBuddy(edIndicatorDebit);
    auto* lblCredit = new QLabel(QStringLiteral("&In:"), this);
    lblCredit->setBuddy(edIndicatorCredit);
    for (QLineEdit* e : {edIndicatorDebit, edIndicatorCredit})
        e->setMaximumWidth(80);
    indicatorRow->addWidget(cbIndicator, 1);
    indicatorRow->addWidget(lblDebit);
    indicatorRow->addWidget(edIndicatorDebit);
    indicatorRow->addWidget(lblCredit);
    indicatorRow->addWidget(edIndicatorCredit);
    form->addRow(QStringLiteral("Debit/Credit Indicator"), indicatorRow);

    cbEncoding = addList("cbEncoding", "Text Encoding");
    cbEncoding->addItem(QStringLiteral("Windows-1252"), QStringLiteral("windows-1252"));
    cbEncoding->addItem(QStringLiteral("ISO-8859-1"), QStringLiteral("iso-8859-1"));
    cbEncoding->addItem(QStringLiteral("UTF-8"), QStringLiteral("utf-8"));
    outer->addLayout(form);

    auto* previewHeading = new QLabel(QStringLiteral("Preview"), this);
    previewHeading->setFont(bold);
    outer->addWidget(previewHeading);
    tblPreview = new QTableWidget(0, 4, this);
    tblPreview->setObjectName(QStringLiteral("tblPreview"));
    tblPreview->setHorizontalHeaderLabels(
        {QStringLiteral("Line"), QStringLiteral("Date"), QStringLiteral("Amount"), QStringLiteral("Payee")});
    tblPreview->verticalHeader()->hide();
    tblPreview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblPreview->setSelectionMode(QAbstractItemView::NoSelection);
    tblPreview->setFocusPolicy(Qt::NoFocus);
    tblPreview->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tblPreview->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QHeaderView* columns = tblPreview->horizontalHeader();
    columns->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    columns->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    columns->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    columns->setSectionResizeMode(3, QHeaderView::Stretch);
    const int rowHeight = fontMetrics().height() + 8;
    tblPreview->verticalHeader()->setDefaultSectionSize(rowHeight);
    // The height fits the header plus kPreviewRows rows, and with the scroll bars off nothing more
    // would show; refreshPreview samples at most that many rows.
    tblPreview->setFixedHeight(columns->sizeHint().height() + kPreviewRows * rowHeight + 2 * tblPreview->frameWidth());
    tblPreview->setMinimumWidth(560);
    outer->addWidget(tblPreview);
    lblPreviewNote = new QLabel(this);
    lblPreviewNote->setObjectName(QStringLiteral("lblPreviewNote"));
    outer->addWidget(lblPreviewNote);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    outer->addLayout(buttons);

    connect(btnOK, &QPushButton::clicked, this, showingErrors(this, &TfrmCSVMapping::btnOKClick));
    connect(btnCancel, &QPushButton::clicked, this, showingErrors(this, &TfrmCSVMapping::btnCancelClick));
    // Each mapping list records its choice by name in m_wanted (empty for index 0), so the choice
    // survives fillLists refilling the lists after a re-split.
    for (int i = 0; i < kCSVMapKeyCount; ++i)
        connect(m_lists[i], &QComboBox::currentIndexChanged, this, [this, i, cb = m_lists[i]] {
            if (m_loading)
                return;
            m_wanted.*kCSVMapKeys[i].field = cb->currentIndex() <= 0 ? QString() : cb->currentText();
            mappingChanged();
        });
    // These settings change how the bytes split into rows and columns, so they lead to a full
    // reread.
    for (QComboBox* cb : {cbDelimiter, cbHeaderLine, cbEncoding})
        connect(cb, &QComboBox::currentIndexChanged, this, &TfrmCSVMapping::settingChanged);
    connect(spnHeaderLine, &QSpinBox::valueChanged, this, &TfrmCSVMapping::settingChanged);
    // Once the user picks a date order, guessFromCells stops replacing it; the decimal mark below
    // works the same way.
    connect(cbDateOrder, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_loading) {
            m_dateOrderChosen = true;
            refreshPreview();
        }
    });
    connect(cbDecimal, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_loading) {
            m_decimalChosen = true;
            refreshPreview();
        }
    });
    // Picking an indicator column by hand, "(none)" included, stops proposeIndicator from
    // replacing it.
    connect(cbIndicator, &QComboBox::currentIndexChanged, this, [this] {
        if (m_loading)
            return;
        m_wantedIndicator = cbIndicator->currentIndex() > 0 ? cbIndicator->currentText() : QString();
        m_indicatorChosen = true;
        guessFromCells();
        refreshPreview();
    });
    // The indicator values only change how amounts are read, so the preview is redrawn without a
    // re-split.
    for (QLineEdit* e : {edIndicatorDebit, edIndicatorCredit})
        connect(e, &QLineEdit::textChanged, this, [this] {
            if (!m_loading)
                refreshPreview();
        });
}

// A linear search over the key table; it returns nullptr for a field that no key names.
QComboBox* TfrmCSVMapping::listOf(QString TCSVMap::*field) const {
    for (int i = 0; i < kCSVMapKeyCount; ++i)
        if (kCSVMapKeys[i].field == field)
            return m_lists.at(i);
    return nullptr;
}

// Index 0, or -1 when nothing is selected, gives an empty column name.
TCSVMap TfrmCSVMapping::currentMap() const {
    // The first entry of every list is "(not mapped)".
    TCSVMap map;
    for (int i = 0; i < kCSVMapKeyCount; ++i)
        map.*kCSVMapKeys[i].field = m_lists[i]->currentIndex() <= 0 ? QString() : m_lists[i]->currentText();
    return map;
}

// The header mode turns into HeaderLine as follows: line number gives the spin value, no header
// gives -1, and automatic gives 0. The indicator fields stay at their defaults unless an indicator
// column is picked.
TCSVSettings TfrmCSVMapping::currentSettings() const {
    TCSVSettings s;
    s.Delimiter = dataOf(cbDelimiter);
    switch (cbHeaderLine->currentData().toInt()) {
    case LineNumber:
        s.HeaderLine = spnHeaderLine->value();
        break;
    case NoHeader:
        s.HeaderLine = -1;
        break;
    default:
        s.HeaderLine = 0;
    }
    s.DateOrder = dataOf(cbDateOrder);
    s.Decimal = dataOf(cbDecimal);
    // A file in UTF-8 says nothing about the encoding of the bank's other files.
    s.Encoding = cbEncoding->isEnabled() ? dataOf(cbEncoding) : m_stored.Encoding;
    if (cbIndicator->currentIndex() > 0) {
        s.IndicatorCol = cbIndicator->currentText();
        s.IndicatorDebit = edIndicatorDebit->text().trimmed();
        s.IndicatorCredit = edIndicatorCredit->text().trimmed();
    }
    return s;
}

// Returns exec()'s result, which is Accepted only after OK has saved.
int TfrmCSVMapping::Execute(const QByteArray& fileBytes) {
    load(fileBytes);
    return exec();
}

// The order matters. The encoding must be chosen before decoding, the split needs the stored date
// column name to find an automatic header line, and the lists can only be filled once the split
// gives headers. All of this runs with m_loading raised; the guesses and preview run after it
// drops.
void TfrmCSVMapping::load(const QByteArray& fileBytes) {
    m_bytes = fileBytes;
    m_stored = LoadCSVSettings(m_dm.session(), m_account);
    const TCSVMap stored = LoadCSVMapping(m_dm.session(), m_account);
    // A stored indicator column counts as the user's choice, so no proposal replaces it.
    m_indicatorChosen = !m_stored.IndicatorCol.trimmed().isEmpty();
    {
        QScopedValueRollback<bool> loading(m_loading, true);
        // A Unicode file forces UTF-8 and locks the list; otherwise the stored encoding is used,
        // or Windows-1252 when none is stored.
        const bool unicode = CSVBytesAreUnicode(fileBytes);
        selectData(cbEncoding, unicode                       ? QStringLiteral("utf-8")
                               : m_stored.Encoding.isEmpty() ? QStringLiteral("windows-1252")
                                                             : m_stored.Encoding);
        cbEncoding->setEnabled(!unicode);
        cbEncoding->setToolTip(unicode ? QStringLiteral("The file says it is Unicode text.") : QString());
        TCSVSettings s = m_stored;
        s.Encoding = dataOf(cbEncoding);
        m_layout = SplitCSV(DecodeCSVBytes(fileBytes, s.Encoding), s, stored.DateCol);
        // The list shows the delimiter the split actually used.
        selectData(cbDelimiter, QString(m_layout.Delimiter));
        cbHeaderLine->setCurrentIndex(m_stored.HeaderLine > 0   ? LineNumber
                                      : m_stored.HeaderLine < 0 ? NoHeader
                                                                : Automatic);
        spnHeaderLine->setRange(1, std::max(1, std::max(0, m_layout.HeaderLine) + int(m_layout.File.Rows.size())));
        // Without a stored line number, the spin shows the detected header line, and at least 1.
        spnHeaderLine->setValue(m_stored.HeaderLine > 0 ? m_stored.HeaderLine : std::max(1, m_layout.HeaderLine));
        spnHeaderLine->setEnabled(m_stored.HeaderLine > 0);
        // An empty stored date order or decimal mark means none was ever chosen, so the desktop
        // default is shown and guessFromCells may replace it.
        m_dateOrderChosen = !m_stored.DateOrder.isEmpty();
        m_decimalChosen = !m_stored.Decimal.isEmpty();
        selectData(cbDateOrder, m_dateOrderChosen ? m_stored.DateOrder : DesktopDateOrder());
        selectData(cbDecimal, m_decimalChosen ? m_stored.Decimal : QString(DesktopDecimalMark()));
        // These must be set before fillLists, which selects each list's entry from them.
        m_wanted = stored;
        m_wantedIndicator = m_stored.IndicatorCol.trimmed();
        fillLists();
        edIndicatorDebit->setText(m_stored.IndicatorDebit);
        edIndicatorCredit->setText(m_stored.IndicatorCredit);
    }
    guessFromCells();
    refreshPreview();
}

// Refilling clears each list, then selects the wanted name again. A name missing from the new
// headers gives a negative index, which lands on "(not mapped)" at index 0.
void TfrmCSVMapping::fillLists() {
    const QStringList& headers = m_layout.File.Headers;
    for (int i = 0; i < kCSVMapKeyCount; ++i) {
        QComboBox* list = m_lists[i];
        list->clear();
        list->addItem(notMappedText());
        list->addItems(headers);
        // A stored name in any case.
        list->setCurrentIndex(FindHeaderIndex(headers, m_wanted.*kCSVMapKeys[i].field) + 1);
    }
    cbIndicator->clear();
    cbIndicator->addItem(QStringLiteral("(none)"));
    cbIndicator->addItems(headers);
    cbIndicator->setCurrentIndex(FindHeaderIndex(headers, m_wantedIndicator) + 1);
}

// Re-splits with the current settings and the wanted date column; list choices are kept through
// m_wanted.
void TfrmCSVMapping::reread() {
    const TCSVSettings s = currentSettings();
    {
        QScopedValueRollback<bool> loading(m_loading, true);
        // Decoding uses the encoding shown, which is UTF-8 for a Unicode file, while s.Encoding
        // keeps the stored one.
        m_layout = SplitCSV(DecodeCSVBytes(m_bytes, dataOf(cbEncoding)), s, m_wanted.DateCol);
        spnHeaderLine->setEnabled(s.HeaderLine > 0);
        // In automatic mode the spin follows the detected line, so switching to line-number mode
        // starts from it.
        if (s.HeaderLine == 0 && m_layout.HeaderLine > 0)
            spnHeaderLine->setValue(m_layout.HeaderLine);
        fillLists();
    }
    guessFromCells();
    refreshPreview();
}

// Raises m_loading itself, because its selections would otherwise fire the handlers and mark the
// guesses as the user's own choices.
void TfrmCSVMapping::guessFromCells() {
    QScopedValueRollback<bool> loading(m_loading, true);
    const TCSVMap map = currentMap();
    const QStringList& h = m_layout.File.Headers;
    if (!m_dateOrderChosen)
        selectData(cbDateOrder, GuessDateOrder(m_layout.File, FindHeaderIndex(h, map.DateCol), DesktopDateOrder()));
    if (!m_decimalChosen) {
        // Looks at every mapped amount column; an empty answer falls back to the desktop's mark.
        const QString mark =
            GuessDecimalMark(m_layout.File, {FindHeaderIndex(h, map.AmountCol), FindHeaderIndex(h, map.AmountDebitCol),
                                             FindHeaderIndex(h, map.AmountCreditCol)});
        selectData(cbDecimal, mark.isEmpty() ? QString(DesktopDecimalMark()) : mark);
    }
    proposeIndicator();
    // The Out and In fields are only used with an indicator column.
    const bool indicator = cbIndicator->currentIndex() > 0;
    edIndicatorDebit->setEnabled(indicator);
    edIndicatorCredit->setEnabled(indicator);
}

void TfrmCSVMapping::proposeIndicator() {
    if (m_indicatorChosen)
        return;
    // The search runs with the indicator cleared, so the current pick does not steer it.
    TCSVSettings s = currentSettings();
    s.IndicatorCol.clear();
    const std::optional<TIndicatorColumn> found = FindIndicatorColumn(m_layout.File, currentMap(), s);
    if (!found) {
        if (!m_wantedIndicator.isEmpty()) { // an earlier proposal the mapping no longer bears out
            m_wantedIndicator.clear();
            cbIndicator->setCurrentIndex(0);
        }
        return;
    }
    // The found column and its debit and credit values fill the controls. m_wantedIndicator keeps
    // the column across refills, but it stays a proposal because m_indicatorChosen is left unset.
    m_wantedIndicator = found->Column;
    cbIndicator->setCurrentIndex(FindHeaderIndex(m_layout.File.Headers, found->Column) + 1);
    edIndicatorDebit->setText(found->DebitValue);
    edIndicatorCredit->setText(found->CreditValue);
}

void TfrmCSVMapping::settingChanged() {
    if (!m_loading)
        reread();
}

// A different date column can move the automatic header line, so that mode re-splits; the other
// modes only redo the guesses and the preview.
void TfrmCSVMapping::mappingChanged() {
    if (m_loading)
        return;
    // The automatic header line is the first line naming the date column.
    if (cbHeaderLine->currentData().toInt() == Automatic)
        reread();
    else {
        guessFromCells();
        refreshPreview();
    }
}

// Reads up to kPreviewRows non-blank rows through ReadCSVRecords with the current map and
// settings, then fills one table row per sampled line. A row that was read shows its record; a
// skipped row shows its own cells, with the unreadable parts in red.
void TfrmCSVMapping::refreshPreview() {
    tblPreview->setRowCount(0);
    const TCSVMap map = currentMap();
    const TCSVFile& file = m_layout.File;
    const int dateCol = FindHeaderIndex(file.Headers, map.DateCol);
    if (dateCol < 0) {
        lblPreviewNote->setText(QStringLiteral("Choose the date column to see the first rows as they will be posted."));
        return;
    }
    // The first rows that hold anything.
    TCSVFile sample;
    sample.Headers = file.Headers;
    for (qsizetype r = 0; r < file.Rows.size() && sample.Rows.size() < kPreviewRows; ++r) {
        const QStringList& row = file.Rows.at(r);
        if (std::all_of(row.cbegin(), row.cend(), [](const QString& c) { return c.trimmed().isEmpty(); }))
            continue;
        sample.Rows << row;
        sample.RowLines << (r < file.RowLines.size() ? file.RowLines.at(r) : int(r) + 2);
    }
    const int account = m_account;
    const TCSVSettings settings = currentSettings();
    const TStatementRecords read = ReadCSVRecords(sample, map, account, settings);
    const int memoCol = FindHeaderIndex(file.Headers, map.MemoCol);
    const QList<BankName> names = LoadBankNames(m_dm.database());
    const auto cellOf = [](const QStringList& row, int col) {
        return col >= 0 && col < row.size() ? row.at(col) : QString();
    };
    const QColor bad(0xB0, 0x00, 0x20);
    tblPreview->setRowCount(int(sample.Rows.size()));
    for (int i = 0; i < sample.Rows.size(); ++i) {
        const int line = sample.RowLines.at(i);
        const QStringList& row = sample.Rows.at(i);
        QString date, amount, payee;
        bool badDate = false, badAmount = false;
        // read.Lines runs parallel to read.Records, so the index of the line finds its record.
        const qsizetype r = read.Lines.indexOf(line);
        if (r >= 0) {
            const TTransactionRecord& t = read.Records.at(r);
            date = Dates::format(t.TxDate);
            amount = t.TransAmount.format();
            payee = t.Payee;
            QString category;
            bool found = false;
            // The payee is shown as renamed by the stored bank names with exact case; when no name
            // matches, the record's own payee is put back.
            PayeeMapping::rename(names, PayeeMapping::CaseRule::Exact, payee, category, found);
            if (!found)
                payee = t.Payee;
        } else {
            const auto skipped = std::find_if(read.Skipped.cbegin(), read.Skipped.cend(),
                                              [line](const TSkippedRow& s) { return s.Line == line; });
            const QString reason = skipped == read.Skipped.cend() ? QString() : skipped->Reason;
            // For a skipped row, the memo column's cell is shown as the payee.
            payee = cellOf(row, memoCol);
            const QString dateCell = cellOf(row, dateCol);
            // Only "amount unreadable" means the date may be fine, so the date is parsed again
            // here to show it. Any other reason, or none found, marks the date as bad.
            if (reason == QLatin1String("amount unreadable")) {
                badAmount = true;
                amount = unreadable(skipped->Detail);
                const QDate d = ParseBankDate(dateCell, settings.DateOrder);
                badDate = !d.isValid();
                date = d.isValid()
                           ? Dates::format(d)
                           : (dateCell.trimmed().isEmpty() ? QStringLiteral("(no date)") : unreadable(dateCell));
            } else {
                badDate = true;
                date = dateCell.trimmed().isEmpty() ? QStringLiteral("(no date)") : unreadable(dateCell);
                // The amount as it would be read, with a date the reader takes.
                TCSVFile one;
                one.Headers = sample.Headers;
                QStringList dated = row;
                // Pads a short row so that the date cell exists.
                while (dated.size() <= dateCol)
                    dated << QString();
                // A fixed date read with the ymd order always passes, so only the amount decides
                // whether this one-row read yields a record. For example, a row dated "31/31/2020"
                // with amount "12.50" still shows its amount.
                dated[dateCol] = QStringLiteral("2000-01-01");
                one.Rows << dated;
                TCSVSettings ymd = settings;
                ymd.DateOrder = QStringLiteral("ymd");
                const TStatementRecords a = ReadCSVRecords(one, map, account, ymd);
                if (!a.Records.isEmpty())
                    amount = a.Records.first().TransAmount.format();
                else {
                    badAmount = true;
                    // When the one-row read neither gives a record nor lists a skipped row, the
                    // amount stays blank.
                    amount = a.Skipped.isEmpty() ? QString() : unreadable(a.Skipped.first().Detail);
                }
            }
        }
        const auto put = [&](int col, const QString& text, bool isBad, Qt::Alignment align) {
            auto* item = new QTableWidgetItem(text);
            item->setTextAlignment(align | Qt::AlignVCenter);
            if (isBad)
                item->setForeground(bad);
            tblPreview->setItem(i, col, item);
        };
        put(0, QString::number(line), false, Qt::AlignRight);
        put(1, date, badDate, Qt::AlignLeft);
        put(2, amount, badAmount, Qt::AlignRight);
        put(3, payee, false, Qt::AlignLeft);
    }
    // The note only says the file is empty after its header when no non-blank row was sampled.
    lblPreviewNote->setText(sample.Rows.isEmpty()
                                ? QStringLiteral("The file has no rows after its header line.")
                                : QStringLiteral("Rows with an unreadable date or amount are skipped and listed."));
}

QString TfrmCSVMapping::notMappedText() {
    return QStringLiteral("(not mapped)");
}

// The mapping is saved before the settings; if either save throws, accept is not reached and the
// dialog stays open.
void TfrmCSVMapping::btnOKClick() {
    SaveCSVMapping(m_dm.session(), m_account, currentMap());
    SaveCSVSettings(m_dm.session(), m_account, currentSettings());
    accept();
}

void TfrmCSVMapping::btnCancelClick() {
    reject();
}

// Sizes and centres the dialog on its first show only, by which point load has filled the lists
// and preview; later shows keep their place.
void TfrmCSVMapping::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!m_centred) {
        m_centred = true;
        adjustSize();
        centreOnScreen(this);
    }
}
