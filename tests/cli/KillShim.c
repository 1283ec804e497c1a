/* Preloaded into ledgrove-cli by the kill and write-fault tests: counts the
 * calls that change files (creating, writing, syncing, renaming, removing)
 * and kills the process with SIGKILL at the call numbered LEDGROVE_KILL_AT
 * (from 1), just before it runs, as a crash or a power cut would stop it.
 * With LEDGROVE_FAIL_AT instead, the call of that number fails with the
 * errno LEDGROVE_FAIL_ERRNO (28 ENOSPC, 5 EIO) without doing anything, and
 * with LEDGROVE_FAIL_STICKY set so does every later one (a disk that stays
 * full; removing a file still works there, as on a real full disk). Without either it only counts, and writes the total
 * to the file named by LEDGROVE_KILL_COUNT at exit. With LEDGROVE_KILL_LOG it also writes one line per counted call to
 * that file: the call and the file it changes. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

static long steps;
static long killAt = -1;
static long failAt = -1;
static int failErrno = ENOSPC;
static int failSticky;
static int logFd = -1;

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
    const char* fail = getenv("LEDGROVE_FAIL_AT");
    if (fail && *fail)
        failAt = atol(fail);
    const char* code = getenv("LEDGROVE_FAIL_ERRNO");
    if (code && *code)
        failErrno = atoi(code);
    failSticky = getenv("LEDGROVE_FAIL_STICKY") != NULL;
    const char* log = getenv("LEDGROVE_KILL_LOG");
    if (log && *log) /* by the system call itself: the wrappers below are not for the log */
        logFd = (int)syscall(SYS_openat, AT_FDCWD, log, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    /* Only the process it was started in: children run undisturbed. */
    unsetenv("LD_PRELOAD");
    atexit(finish);
}

/* Logs "call file" when asked; `fd` >= 0 names the file by its descriptor. */
static void note(const char* call, int fd, const char* path) {
    if (logFd < 0)
        return;
    char target[4096];
    if (!path && fd >= 0) {
        char link[64];
        snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        const long n = syscall(SYS_readlink, link, target, sizeof target - 1);
        target[n > 0 ? n : 0] = 0;
        path = target;
    }
    char line[4200];
    const int n = snprintf(line, sizeof line, "%s %s\n", call, path ? path : "");
    syscall(SYS_write, logFd, line, (size_t)(n < (int)sizeof line ? n : (int)sizeof line - 1));
}

/* Counts the call; nonzero when it is to fail (errno set). */
static int step_(const char* call, int fd, const char* path) {
    note(call, fd, path);
    if (++steps == killAt)
        kill(getpid(), SIGKILL);
    if (failAt > 0 && (steps == failAt || (failSticky && steps > failAt))) {
        errno = failErrno;
        return 1;
    }
    return 0;
}
#define STEP_FD(fd)                                                                                                    \
    if (step_(__func__, (fd), NULL))                                                                                   \
    return -1
#define STEP_PATH(p)                                                                                                   \
    if (step_(__func__, -1, (p)))                                                                                      \
    return -1
/* Removing a file needs no room: a full disk never refuses it. */
#define STEP_REMOVE(p)                                                                                                 \
    if (step_(__func__, -1, (p)) && errno != ENOSPC)                                                                   \
    return -1

#define NEXT(name)                                                                                                     \
    static __typeof__(name)* real;                                                                                     \
    if (!real)                                                                                                         \
    real = (__typeof__(name)*)dlsym(RTLD_NEXT, #name)

ssize_t write(int fd, const void* buf, size_t n) {
    NEXT(write);
    if (fd > 2)
        STEP_FD(fd);
    return real(fd, buf, n);
}
ssize_t pwrite(int fd, const void* buf, size_t n, off_t o) {
    NEXT(pwrite);
    STEP_FD(fd);
    return real(fd, buf, n, o);
}
ssize_t pwrite64(int fd, const void* buf, size_t n, off64_t o) {
    NEXT(pwrite64);
    STEP_FD(fd);
    return real(fd, buf, n, o);
}
int fsync(int fd) {
    NEXT(fsync);
    STEP_FD(fd);
    return real(fd);
}
int fdatasync(int fd) {
    NEXT(fdatasync);
    STEP_FD(fd);
    return real(fd);
}
int ftruncate(int fd, off_t n) {
    NEXT(ftruncate);
    STEP_FD(fd);
    return real(fd, n);
}
int ftruncate64(int fd, off64_t n) {
    NEXT(ftruncate64);
    STEP_FD(fd);
    return real(fd, n);
}
int rename(const char* a, const char* b) {
    NEXT(rename);
    STEP_PATH(a);
    return real(a, b);
}
int renameat(int d1, const char* a, int d2, const char* b) {
    NEXT(renameat);
    STEP_PATH(a);
    return real(d1, a, d2, b);
}
int renameat2(int d1, const char* a, int d2, const char* b, unsigned f) {
    NEXT(renameat2);
    STEP_PATH(a);
    return real(d1, a, d2, b, f);
}
int unlink(const char* p) {
    NEXT(unlink);
    STEP_REMOVE(p);
    return real(p);
}
int unlinkat(int d, const char* p, int f) {
    NEXT(unlinkat);
    STEP_REMOVE(p);
    return real(d, p, f);
}
int mkdir(const char* p, mode_t m) {
    NEXT(mkdir);
    STEP_PATH(p);
    return real(p, m);
}
int link(const char* a, const char* b) {
    NEXT(link);
    STEP_PATH(a);
    return real(a, b);
}
int linkat(int d1, const char* a, int d2, const char* b, int f) {
    NEXT(linkat);
    STEP_PATH(a);
    return real(d1, a, d2, b, f);
}

#define OPEN_LIKE(name, ...)                                                                                           \
    {                                                                                                                  \
        mode_t mode = 0;                                                                                               \
        if (flags & (O_CREAT | O_TMPFILE)) {                                                                           \
            va_list ap;                                                                                                \
            va_start(ap, flags);                                                                                       \
            mode = va_arg(ap, mode_t);                                                                                 \
            va_end(ap);                                                                                                \
        }                                                                                                              \
        NEXT(name);                                                                                                    \
        if ((flags & (O_CREAT | O_TRUNC | O_TMPFILE)) && step_(#name, -1, p))                                          \
            return -1;                                                                                                 \
        return real(__VA_ARGS__, flags, mode);                                                                         \
    }
int open(const char* p, int flags, ...) OPEN_LIKE(open, p) int open64(const char* p, int flags, ...)
    OPEN_LIKE(open64, p) int openat(int d, const char* p, int flags, ...)
        OPEN_LIKE(openat, d, p) int openat64(int d, const char* p, int flags, ...) OPEN_LIKE(openat64, d, p)
