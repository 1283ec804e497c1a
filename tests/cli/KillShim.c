/* Preloaded into ledgrove-cli by the kill tests: counts the calls that change
 * files (creating, writing, syncing, renaming, removing) and kills the
 * process with SIGKILL at the call numbered LEDGROVE_KILL_AT (from 1), just
 * before it runs, as a crash or a power cut would stop it. Without
 * LEDGROVE_KILL_AT it only counts, and writes the total to the file named by
 * LEDGROVE_KILL_COUNT at exit. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

static long steps;
static long killAt = -1;

static void finish(void) {
    const char* out = getenv("LEDGROVE_KILL_COUNT");
    if (!out)
        return;
    FILE* f = fopen(out, "w");
    if (f) {
        fprintf(f, "%ld\n", steps);
        fclose(f);
    }
}

__attribute__((constructor)) static void setup(void) {
    const char* at = getenv("LEDGROVE_KILL_AT");
    if (at && *at)
        killAt = atol(at);
    /* Only the process it was started in: children run undisturbed. */
    unsetenv("LD_PRELOAD");
    atexit(finish);
}

static void step(void) {
    if (++steps == killAt)
        kill(getpid(), SIGKILL);
}

#define NEXT(name) static __typeof__(name)* real; if (!real) real = (__typeof__(name)*)dlsym(RTLD_NEXT, #name)

ssize_t write(int fd, const void* buf, size_t n) { NEXT(write); if (fd > 2) step(); return real(fd, buf, n); }
ssize_t pwrite(int fd, const void* buf, size_t n, off_t o) { NEXT(pwrite); step(); return real(fd, buf, n, o); }
ssize_t pwrite64(int fd, const void* buf, size_t n, off64_t o) { NEXT(pwrite64); step(); return real(fd, buf, n, o); }
int fsync(int fd) { NEXT(fsync); step(); return real(fd); }
int fdatasync(int fd) { NEXT(fdatasync); step(); return real(fd); }
int ftruncate(int fd, off_t n) { NEXT(ftruncate); step(); return real(fd, n); }
int ftruncate64(int fd, off64_t n) { NEXT(ftruncate64); step(); return real(fd, n); }
int rename(const char* a, const char* b) { NEXT(rename); step(); return real(a, b); }
int renameat(int d1, const char* a, int d2, const char* b) { NEXT(renameat); step(); return real(d1, a, d2, b); }
int renameat2(int d1, const char* a, int d2, const char* b, unsigned f) { NEXT(renameat2); step(); return real(d1, a, d2, b, f); }
int unlink(const char* p) { NEXT(unlink); step(); return real(p); }
int unlinkat(int d, const char* p, int f) { NEXT(unlinkat); step(); return real(d, p, f); }
int mkdir(const char* p, mode_t m) { NEXT(mkdir); step(); return real(p, m); }
int link(const char* a, const char* b) { NEXT(link); step(); return real(a, b); }
int linkat(int d1, const char* a, int d2, const char* b, int f) { NEXT(linkat); step(); return real(d1, a, d2, b, f); }

#define OPEN_LIKE(name, ...)                                                                                           \
    {                                                                                                                  \
        mode_t mode = 0;                                                                                               \
        if (flags & (O_CREAT | O_TMPFILE)) {                                                                          \
            va_list ap;                                                                                                \
            va_start(ap, flags);                                                                                       \
            mode = va_arg(ap, mode_t);                                                                                 \
            va_end(ap);                                                                                                \
        }                                                                                                              \
        NEXT(name);                                                                                                    \
        if (flags & (O_CREAT | O_TRUNC | O_TMPFILE))                                                                   \
            step();                                                                                                    \
        return real(__VA_ARGS__, flags, mode);                                                                         \
    }
int open(const char* p, int flags, ...) OPEN_LIKE(open, p)
int open64(const char* p, int flags, ...) OPEN_LIKE(open64, p)
int openat(int d, const char* p, int flags, ...) OPEN_LIKE(openat, d, p)
int openat64(int d, const char* p, int flags, ...) OPEN_LIKE(openat64, d, p)
