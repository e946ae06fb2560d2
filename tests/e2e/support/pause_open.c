/* A library the end-to-end tests preload into the program to stop it at one
 * chosen file open until the test has done something, so that a race between
 * the program and another writer happens the same way on every run.
 *
 * Environment:
 *   VORLANE_PAUSE_DIR       handshake directory: "paused" is created in it when
 *                           the program stops; it goes on once "resume" exists
 *   VORLANE_PAUSE_MATCH     text the opened path must contain
 *   VORLANE_PAUSE_NTH       which of the matching opens stops (1 when unset)
 *   VORLANE_PAUSE_CREATING  "1": only opens that may create the file count
 * Without VORLANE_PAUSE_DIR and VORLANE_PAUSE_MATCH every open goes straight on. */
#define _GNU_SOURCE
#undef _FORTIFY_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

static int matching_opens;

static int needs_mode(int flags) { return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE; }

static void pause_if_chosen(const char* path, int flags) {
    const char* dir = getenv("VORLANE_PAUSE_DIR");
    const char* match = getenv("VORLANE_PAUSE_MATCH");
    if (dir == NULL || match == NULL || path == NULL || strstr(path, match) == NULL) return;
    const char* creating = getenv("VORLANE_PAUSE_CREATING");
    if (creating != NULL && strcmp(creating, "1") == 0 && !needs_mode(flags)) return;
    const char* nth_text = getenv("VORLANE_PAUSE_NTH");
    const int nth = nth_text != NULL ? atoi(nth_text) : 1;
    if (__atomic_add_fetch(&matching_opens, 1, __ATOMIC_SEQ_CST) != nth) return;

    char paused[4096];
    char resume[4096];
    snprintf(paused, sizeof paused, "%s/paused", dir);
    snprintf(resume, sizeof resume, "%s/resume", dir);
    /* The system call itself: this library's own open must not come back here. */
    long fd = syscall(SYS_openat, AT_FDCWD, paused, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) close((int)fd);
    /* A test that never resumes fails on its own deadline; this one only keeps a hung run finite. */
    const struct timespec step = {0, 5 * 1000 * 1000};
    for (int i = 0; i < 120 * 200; ++i) {
        struct stat info;
        if (stat(resume, &info) == 0) return;
        nanosleep(&step, NULL);
    }
}

typedef int (*open_fn)(const char*, int, ...);
typedef int (*openat_fn)(int, const char*, int, ...);
typedef int (*open2_fn)(const char*, int);
typedef int (*openat2_fn)(int, const char*, int);

#define MODE_ARGUMENT(flags, mode)            \
    mode_t mode = 0;                          \
    if (needs_mode(flags)) {                  \
        va_list arguments;                    \
        va_start(arguments, flags);           \
        mode = (mode_t)va_arg(arguments, int); \
        va_end(arguments);                    \
    }

#define FORWARD_OPEN(name)                                                  \
    int name(const char* path, int flags, ...) {                            \
        MODE_ARGUMENT(flags, mode)                                          \
        pause_if_chosen(path, flags);                                       \
        open_fn next = (open_fn)dlsym(RTLD_NEXT, #name);                    \
        return next(path, flags, mode);                                     \
    }

#define FORWARD_OPENAT(name)                                                \
    int name(int dirfd, const char* path, int flags, ...) {                 \
        MODE_ARGUMENT(flags, mode)                                          \
        pause_if_chosen(path, flags);                                       \
        openat_fn next = (openat_fn)dlsym(RTLD_NEXT, #name);                \
        return next(dirfd, path, flags, mode);                              \
    }

FORWARD_OPEN(open)
FORWARD_OPEN(open64)
FORWARD_OPENAT(openat)
FORWARD_OPENAT(openat64)

/* The checked variants that fortified builds call instead. */
int __open_2(const char* path, int flags) {
    pause_if_chosen(path, flags);
    return ((open2_fn)dlsym(RTLD_NEXT, "__open_2"))(path, flags);
}
int __open64_2(const char* path, int flags) {
    pause_if_chosen(path, flags);
    return ((open2_fn)dlsym(RTLD_NEXT, "__open64_2"))(path, flags);
}
int __openat_2(int dirfd, const char* path, int flags) {
    pause_if_chosen(path, flags);
    return ((openat2_fn)dlsym(RTLD_NEXT, "__openat_2"))(dirfd, path, flags);
}
int __openat64_2(int dirfd, const char* path, int flags) {
    pause_if_chosen(path, flags);
    return ((openat2_fn)dlsym(RTLD_NEXT, "__openat64_2"))(dirfd, path, flags);
}
