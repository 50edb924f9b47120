// Preloaded into the program by a test: a folder on a network mount whose server has gone. Every
// look at a file under VTN_TEST_HUNG_FOLDER, every open and rename there, and every write and
// flush of a file opened there waits until the folder answers again; with VTN_TEST_FOLDER_DELAY_MS
// each of them instead answers after that many milliseconds, as a slow server does. With
// VTN_TEST_HUNG_SWITCH the folder answers at once while that file is there and stops answering
// once it is removed (the calls then under way wait until it is back); without it the folder
// never answers. Every other call goes to the C library.
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char* Setting(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

bool Under(const char* path) {
    static const char* const folder = Setting("VTN_TEST_HUNG_FOLDER");
    return folder != nullptr && path != nullptr &&
           std::strncmp(path, folder, std::strlen(folder)) == 0;
}

// The folder answers as usual: its switch file is there.
bool Answering() {
    static const char* const on = Setting("VTN_TEST_HUNG_SWITCH");
    return on != nullptr && access(on, F_OK) == 0;
}

// A call into the folder: it waits as the folder does.
void Wait() {
    static const int delayMs = [] {
        const char* ms = Setting("VTN_TEST_FOLDER_DELAY_MS");
        return ms != nullptr ? std::atoi(ms) : -1;
    }();
    if (Answering()) return;
    if (delayMs >= 0) {
        usleep(static_cast<useconds_t>(delayMs) * 1000);
        return;
    }
    // A signal's handler ends the sleep; the call goes on waiting.
    while (!Answering()) usleep(20000);
}

// Whether a descriptor is of a file in the folder (as the process's table names it now).
bool InFolder(int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[4096];
    const ssize_t n = readlink(link, path, sizeof path - 1);
    if (n <= 0) return false;
    path[n] = '\0';
    return Under(path);
}

template <typename F>
F Next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

mode_t ModeOf(int flags, va_list args) {
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE
               ? static_cast<mode_t>(va_arg(args, int))
               : 0;
}

}  // namespace

extern "C" {

int stat(const char* path, struct stat* st) noexcept {
    if (Under(path)) Wait();
    static const auto next = Next<int (*)(const char*, struct stat*)>("stat");
    return next(path, st);
}

int stat64(const char* path, struct stat64* st) noexcept {
    if (Under(path)) Wait();
    static const auto next = Next<int (*)(const char*, struct stat64*)>("stat64");
    return next(path, st);
}

int lstat(const char* path, struct stat* st) noexcept {
    if (Under(path)) Wait();
    static const auto next = Next<int (*)(const char*, struct stat*)>("lstat");
    return next(path, st);
}

int lstat64(const char* path, struct stat64* st) noexcept {
    if (Under(path)) Wait();
    static const auto next = Next<int (*)(const char*, struct stat64*)>("lstat64");
    return next(path, st);
}

int fstatat(int dir, const char* path, struct stat* st, int flags) noexcept {
    if (Under(path)) Wait();
    static const auto next = Next<int (*)(int, const char*, struct stat*, int)>("fstatat");
    return next(dir, path, st, flags);
}

int fstatat64(int dir, const char* path, struct stat64* st, int flags) noexcept {
    if (Under(path)) Wait();
    static const auto next = Next<int (*)(int, const char*, struct stat64*, int)>("fstatat64");
    return next(dir, path, st, flags);
}

int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeOf(flags, args);
    va_end(args);
    if (Under(path)) Wait();
    static const auto next = Next<int (*)(const char*, int, ...)>("open");
    return next(path, flags, mode);
}

int openat(int dir, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeOf(flags, args);
    va_end(args);
    if (Under(path)) Wait();
    static const auto next = Next<int (*)(int, const char*, int, ...)>("openat");
    return next(dir, path, flags, mode);
}

// On this system the 64-bit names are the same calls.
int open64(const char* path, int flags, ...) __attribute__((alias("open")));
int openat64(int dir, const char* path, int flags, ...) __attribute__((alias("openat")));

ssize_t write(int fd, const void* bytes, size_t count) {
    if (InFolder(fd)) Wait();
    static const auto next = Next<ssize_t (*)(int, const void*, size_t)>("write");
    return next(fd, bytes, count);
}

int fsync(int fd) {
    if (InFolder(fd)) Wait();
    static const auto next = Next<int (*)(int)>("fsync");
    return next(fd);
}

int fdatasync(int fd) {
    if (InFolder(fd)) Wait();
    static const auto next = Next<int (*)(int)>("fdatasync");
    return next(fd);
}

int rename(const char* from, const char* to) noexcept {
    if (Under(from) || Under(to)) Wait();
    static const auto next = Next<int (*)(const char*, const char*)>("rename");
    return next(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to) noexcept {
    if (Under(from) || Under(to)) Wait();
    static const auto next = Next<int (*)(int, const char*, int, const char*)>("renameat");
    return next(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) noexcept {
    if (Under(from) || Under(to)) Wait();
    static const auto next =
        Next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    return next(fromDir, from, toDir, to, flags);
}

// Qt looks at files with statx.
int statx(int dir, const char* path, int flags, unsigned mask, struct statx* st) noexcept {
    if (Under(path)) Wait();
    static const auto next = Next<int (*)(int, const char*, int, unsigned, struct statx*)>("statx");
    return next(dir, path, flags, mask, st);
}

}  // extern "C"
