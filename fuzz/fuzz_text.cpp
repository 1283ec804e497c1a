// The bank-file text decoders on any bytes: a byte-order mark, UTF-8 or an
// 8-bit code page, never a crash.
#include "BankFileText.h"
#include "CSVSettings.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = BankFileText::decode(bytes);
    // Every byte of a file read in an 8-bit code page gives one character.
    if (text.size() > bytes.size())
        std::abort();
    for (const char* encoding : {"", "windows-1252", "iso-8859-1", "utf-8"})
        if (DecodeCSVBytes(bytes, QString::fromLatin1(encoding)).size() > bytes.size())
            std::abort();
    return 0;
}
