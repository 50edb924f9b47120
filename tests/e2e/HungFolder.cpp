// Preloaded into the program by a test: a look at a file under VTN_TEST_HUNG_FOLDER never comes
// back, as on a network mount whose server has gone. Every other look goes to the C library.
// With VTN_TEST_HUNG_SWITCH the folder hangs only while that file is missing: a look waits until
// it is back, so a test can let a folder stop answering after the program has started.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

const char* Switch() {
    static const char* const file = std::getenv("VTN_TEST_HUNG_SWITCH");
    return file != nullptr && *file != '\0' ? file : nullptr;
}

// access() is not one of the looks held here.
bool SwitchOff() {
    return Switch() != nullptr && access(Switch(), F_OK) != 0;
}

bool Hung(const char* path) {
    static const char* const folder = std::getenv("VTN_TEST_HUNG_FOLDER");
    return folder != nullptr && *folder != '\0' && path != nullptr &&
           std::strncmp(path, folder, std::strlen(folder)) == 0 &&
           (Switch() == nullptr || SwitchOff());
}

void Hang() {
    if (Switch() != nullptr) {
        while (SwitchOff()) usleep(50000);
        return;
    }
    // A signal's handler ends pause(); the look goes on waiting.
    for (;;) pause();
}

template <typename F>
F Next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

int stat(const char* path, struct stat* st) noexcept {
    if (Hung(path)) Hang();
    static const auto next = Next<int (*)(const char*, struct stat*)>("stat");
    return next(path, st);
}

int stat64(const char* path, struct stat64* st) noexcept {
    if (Hung(path)) Hang();
    static const auto next = Next<int (*)(const char*, struct stat64*)>("stat64");
    return next(path, st);
}

int lstat(const char* path, struct stat* st) noexcept {
    if (Hung(path)) Hang();
    static const auto next = Next<int (*)(const char*, struct stat*)>("lstat");
    return next(path, st);
}

int lstat64(const char* path, struct stat64* st) noexcept {
    if (Hung(path)) Hang();
    static const auto next = Next<int (*)(const char*, struct stat64*)>("lstat64");
    return next(path, st);
}

int fstatat(int dir, const char* path, struct stat* st, int flags) noexcept {
    if (Hung(path)) Hang();
    static const auto next = Next<int (*)(int, const char*, struct stat*, int)>("fstatat");
    return next(dir, path, st, flags);
}

int fstatat64(int dir, const char* path, struct stat64* st, int flags) noexcept {
    if (Hung(path)) Hang();
    static const auto next = Next<int (*)(int, const char*, struct stat64*, int)>("fstatat64");
    return next(dir, path, st, flags);
}

// Qt looks at files with statx.
int statx(int dir, const char* path, int flags, unsigned mask, struct statx* st) noexcept {
    if (Hung(path)) Hang();
    static const auto next = Next<int (*)(int, const char*, int, unsigned, struct statx*)>("statx");
    return next(dir, path, flags, mask, st);
}

}  // extern "C"
