// Preloaded into ledgrove-cli by the crash test: counts every rename and
// every sync the process makes, and kills the process (SIGKILL, as a power
// cut or kill -9 would) just before call number LEDGROVE_KILL_AT. When the
// process ends on its own, the number of calls it made is written to the file
// named by LEDGROVE_KILL_COUNT_FILE.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

long g_calls = 0;

long killAt() {
    static const long at = [] {
        const char* text = std::getenv("LEDGROVE_KILL_AT");
        return text ? std::atol(text) : 0L;
    }();
    return at;
}

void step() {
    if (++g_calls == killAt())
        ::raise(SIGKILL);
}

template <typename F> F real(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

struct Report {
    ~Report() {
        if (const char* file = std::getenv("LEDGROVE_KILL_COUNT_FILE"))
            if (FILE* f = std::fopen(file, "w")) {
                std::fprintf(f, "%ld\n", g_calls);
                std::fclose(f);
            }
    }
} g_report;

} // namespace

extern "C" {

int rename(const char* from, const char* to) {
    static auto fn = real<int (*)(const char*, const char*)>("rename");
    step();
    return fn(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
    static auto fn = real<int (*)(int, const char*, int, const char*)>("renameat");
    step();
    return fn(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
    static auto fn = real<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    step();
    return fn(fromDir, from, toDir, to, flags);
}

int fsync(int fd) {
    static auto fn = real<int (*)(int)>("fsync");
    step();
    return fn(fd);
}

int fdatasync(int fd) {
    static auto fn = real<int (*)(int)>("fdatasync");
    step();
    return fn(fd);
}

} // extern "C"
