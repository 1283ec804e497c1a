#pragma once

// On x86 processors with AVX, code built for plain SSE (SQLite as the system
// ships it, and most of this program) runs markedly slower while the upper
// halves of the vector registers hold data: every SSE instruction then waits
// on them. Qt's seeded string hash, behind every QHash keyed by a QString,
// returns with those halves in use on such machines, and nothing in the
// program clears them again. Measured: a register query that sorts a million
// rows took 1.5 times as long after one QHash<QString, int> insert as
// before it.
//
// clearVectorUpperState() clears them (VZEROUPPER) where the processor has
// AVX, and does nothing elsewhere. Call it before handing long work to code
// built for SSE, such as each step of an SQLite statement; it costs about a
// cycle.
void clearVectorUpperState();
