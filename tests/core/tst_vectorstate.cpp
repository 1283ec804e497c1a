// The vector state SQLite is handed: after Qt has hashed a string, the upper
// halves of the AVX registers must be clear again once the data layer clears
// them, or every SSE instruction of SQLite waits on them.
#include "VectorState.h"

#include <QHash>
#include <QString>
#include <QtTest>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>

namespace {

// Whether the processor reports which register state is in use (XGETBV with
// ECX = 1), and the system has enabled AVX state.
bool canReadStateInUse() {
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_OSXSAVE) || !(c & bit_AVX))
        return false;
    if (!__get_cpuid_count(0xD, 1, &a, &b, &c, &d))
        return false;
    return (a & (1u << 2)) != 0;
}

// Bit 2 of the state in use: the upper halves of the AVX registers.
__attribute__((target("xsave"))) bool upperHalvesInUse() {
    return (_xgetbv(1) & (1u << 2)) != 0;
}

} // namespace
#endif

class tst_VectorState : public QObject {
    Q_OBJECT
private slots:
    void clearedAfterStringHashing() {
#if defined(__x86_64__) || defined(__i386__)
        if (!canReadStateInUse())
            QSKIP("This processor does not report the register state in use.");
        QHash<QString, int> seen;
        for (int i = 0; i < 100; ++i)
            seen.insert(QStringLiteral("Payee %1").arg(i), i);
        clearVectorUpperState();
        const bool inUse = upperHalvesInUse();
        QCOMPARE(seen.size(), 100);
        QVERIFY2(!inUse, "the upper halves of the AVX registers are still in use");
#else
        clearVectorUpperState(); // does nothing here; must not fail
#endif
    }
};

QTEST_GUILESS_MAIN(tst_VectorState)
#include "tst_vectorstate.moc"
