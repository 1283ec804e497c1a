// The OFX/QFX reader on any bytes: never crashes, and whatever it reads as a
// transaction is whole.
#include "OFXImport.h"

#include <cstdint>
#include <cstdlib>

// Each record must come back with the account number 7 given here.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const TStatementRecords statement = ReadOFXBytes(bytes, 7);
    // Every record needs its own source line and account ID, so all three lists stay the same
    // length.
    if (statement.Lines.size() != statement.Records.size() || statement.AccountIds.size() != statement.Records.size())
        std::abort();
    for (const TTransactionRecord& t : statement.Records) {
        if (t.AcctNumber != 7 || !t.TxDate.isValid() || t.FitID.isEmpty() || t.Hash.size() != 32)
            std::abort();
        if (t.AmountDebit.isNegative() || t.AmountCredit.isNegative() ||
            t.TransAmount != t.AmountDebit - t.AmountCredit)
            std::abort();
    }
    // The per-ID counts from StatementAccountIds must add up to the record count, so no record is
    // dropped or counted twice.
    int counted = 0;
    for (const auto& [id, count] : StatementAccountIds(statement))
        counted += count;
    if (counted != statement.Records.size())
        std::abort();
    return 0;
}
