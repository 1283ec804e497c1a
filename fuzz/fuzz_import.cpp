// Every bank format's reader on any bytes, as the import run reads a file
// whose name says nothing: the format whose sniffing claims the bytes (see
// BankFormat), with the answers a user or the command line can give taken
// from the input's first bytes: the delimiter, the header line, the date
// order, the decimal mark, the encoding, an indicator column, the column
// mapping and the account ID to keep. Never a crash; every record it reads is
// whole.
#include "BankFormat.h"
#include "CSVImport.h"
#include "ImportRun.h"
#include "LedgroveError.h"
#include "OFXImport.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr size_t kSettingsBytes = 8;

// The header name at a position chosen by `b` (empty when `b` says unmapped).
QString column(const QStringList& headers, uint8_t b) {
    if (headers.isEmpty() || (b & 0x80))
        return QString();
    return headers.at((b & 0x7F) % headers.size());
}

class FuzzAnswers final : public ImportAnswers {
public:
    explicit FuzzAnswers(const uint8_t* s) : m_s(s) {}

    std::optional<QString> accountIdToImport(const QList<QPair<QString, int>>& ids) override {
        return (m_s[5] & 1) ? ids.first().first : kAllAccountIds;
    }

    std::optional<std::pair<TCSVMap, TCSVSettings>> csvChoice(const QByteArray& bytes) override {
        static const char* const delimiters[] = {"", ",", ";", "\t"};
        static const int headerLines[] = {0, -1, 1, 2, 3, 4};
        static const char* const dateOrders[] = {"", "mdy", "dmy", "ymd"};
        static const char* const decimals[] = {"", ".", ","};
        static const char* const encodings[] = {"", "windows-1252", "iso-8859-1", "utf-8"};
        const uint8_t* s = m_s;
        TCSVSettings settings;
        settings.Delimiter = QString::fromLatin1(delimiters[s[0] % 4]);
        settings.HeaderLine = headerLines[s[1] % 6];
        settings.DateOrder = QString::fromLatin1(dateOrders[s[2] % 4]);
        settings.Decimal = QString::fromLatin1(decimals[s[3] % 3]);
        settings.Encoding = QString::fromLatin1(encodings[s[4] % 4]);
        // As the mapping window does: split once to offer the headers, then
        // map them; the run splits again with the date column chosen.
        const TCSVLayout offered = SplitCSV(DecodeCSVBytes(bytes, settings.Encoding), settings, QStringLiteral("Date"));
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
        return std::make_pair(map, settings);
    }

    void csvSplit(const TCSVLayout& layout, const TCSVMap&, const TCSVSettings&) override {
        if (layout.RowLines.size() != layout.File.Rows.size())
            std::abort();
    }

    bool importUnsigned(const TIndicatorColumn&) override { return true; }

private:
    const uint8_t* m_s;
};

} // namespace

// With LEDGROVE_FUZZ_SUFFIXES set, prints the file suffixes of the bank
// formats, one a line, and ends: fuzz/run.sh takes the seeds from them.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (qEnvironmentVariableIsSet("LEDGROVE_FUZZ_SUFFIXES")) {
        for (const BankFormat& f : BankFormat::all())
            for (const QString& suffix : f.suffixes)
                std::printf("%s\n", qPrintable(suffix));
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kSettingsBytes)
        return 0;
    QByteArray bytes(reinterpret_cast<const char*>(data + kSettingsBytes), qsizetype(size - kSettingsBytes));
    const BankFormat& format = BankFormat::fromContent(bytes);
    FuzzAnswers answers(data);
    bool readied = false;
    BankFormat::Reading reading{bytes, 7, answers, [&] { readied = true; }};
    try {
        const std::optional<TStatementRecords> statement = format.read(reading);
        // These answers never stop the import, and the books are readied
        // before anything can be posted.
        if (!statement || !readied)
            std::abort();
        if (statement->Lines.size() != statement->Records.size())
            std::abort();
        if (!statement->AccountIds.isEmpty()) {
            if (statement->AccountIds.size() != statement->Records.size())
                std::abort();
            int counted = 0;
            for (const auto& [id, count] : StatementAccountIds(*statement))
                counted += count;
            if (counted != statement->Records.size())
                std::abort();
        }
        for (const TTransactionRecord& t : statement->Records) {
            if (t.AcctNumber != 7 || !t.TxDate.isValid() || t.Hash.size() != 32)
                std::abort();
            if (t.AmountDebit.isNegative() || t.AmountCredit.isNegative() ||
                t.TransAmount != t.AmountDebit - t.AmountCredit)
                std::abort();
        }
    } catch (const LedgroveError&) {
        // A file a reader refuses with a message (e.g. no date column): fine.
    }
    return 0;
}
