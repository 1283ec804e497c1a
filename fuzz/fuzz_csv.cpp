// The CSV reader on any bytes, with the settings a user or the command line
// can give taken from the input's first bytes: the delimiter, the header
// line, the date order, the decimal mark, the encoding, an indicator column
// and the column mapping. Never a crash; every record it reads is whole.
#include "CSVImport.h"
#include "LedgroveError.h"

#include <cstdint>
#include <cstdlib>

namespace {

constexpr size_t kSettingsBytes = 8;

// The header name at a position chosen by `b` (empty when `b` says unmapped).
QString column(const QStringList& headers, uint8_t b) {
    if (headers.isEmpty() || (b & 0x80))
        return QString();
    return headers.at((b & 0x7F) % headers.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kSettingsBytes)
        return 0;
    const uint8_t* s = data;
    const QByteArray bytes(reinterpret_cast<const char*>(data + kSettingsBytes), qsizetype(size - kSettingsBytes));

    static const char* const delimiters[] = {"", ",", ";", "\t"};
    static const int headerLines[] = {0, -1, 1, 2, 3, 4};
    static const char* const dateOrders[] = {"", "mdy", "dmy", "ymd"};
    static const char* const decimals[] = {"", ".", ","};
    static const char* const encodings[] = {"", "windows-1252", "iso-8859-1", "utf-8"};
    TCSVSettings settings;
    settings.Delimiter = QString::fromLatin1(delimiters[s[0] % 4]);
    settings.HeaderLine = headerLines[s[1] % 6];
    settings.DateOrder = QString::fromLatin1(dateOrders[s[2] % 4]);
    settings.Decimal = QString::fromLatin1(decimals[s[3] % 3]);
    settings.Encoding = QString::fromLatin1(encodings[s[4] % 4]);

    const QString text = DecodeCSVBytes(bytes, settings.Encoding);
    try {
        // As the import command does: split once to offer the headers, map
        // them, then split again with the date column chosen.
        const TCSVLayout offered = SplitCSV(text, settings, QStringLiteral("Date"));
        const QStringList& headers = offered.File.Headers;
        TCSVMap map;
        map.DateCol = column(headers, s[5] & 0x7F);
        if (s[6] & 1) {
            map.AmountDebitCol = column(headers, s[6] >> 1);
            map.AmountCreditCol = column(headers, s[7]);
        } else {
            map.AmountCol = column(headers, s[6] >> 1);
        }
        map.MemoCol = column(headers, uint8_t(s[7] + 1));
        map.CategoryCol = column(headers, uint8_t(s[5] ^ 0x55));
        map.FITIDCol = column(headers, uint8_t(s[7] >> 2));
        map.TransIDCol = column(headers, uint8_t(s[6] + 3));
        if (s[5] & 0x80) {
            settings.IndicatorCol = column(headers, s[7] & 0x7F);
            settings.IndicatorDebit = QStringLiteral("D");
            settings.IndicatorCredit = QStringLiteral("C");
        }
        const TCSVLayout layout = SplitCSV(text, settings, map.DateCol);
        if (layout.RowLines.size() != layout.File.Rows.size())
            std::abort();
        const TStatementRecords statement = ReadCSVRecords(layout.File, map, 3, settings);
        for (const TTransactionRecord& t : statement.Records) {
            if (t.AcctNumber != 3 || !t.TxDate.isValid() || t.Hash.size() != 32)
                std::abort();
            if (t.AmountDebit.isNegative() || t.AmountCredit.isNegative() ||
                t.TransAmount != t.AmountDebit - t.AmountCredit)
                std::abort();
        }
    } catch (const LedgroveError&) {
        // A file the reader refuses with a message (e.g. no date column): fine.
    }
    return 0;
}
