// Whatever a client of the user sends to the single-instance socket: parsed on its own, then sent
// to a listening first copy, which must answer or drop it and go on serving.
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "app/SingleInstance.h"
#include "tests/ProcessTempFolder.h"

namespace {

vtn::app::SingleInstance& FirstCopy() {
    static std::unique_ptr<vtn::app::SingleInstance> first = [] {
        setenv("XDG_RUNTIME_DIR", vtn::testsupport::ProcessTempFolder().c_str(), 1);
        auto instance = std::make_unique<vtn::app::SingleInstance>("fuzz");
        if (!instance->Claim()) __builtin_trap();
        instance->Listen({[] {}, [](const std::string&) { return true; }});
        return instance;
    }();
    return *first;
}

char Send(const std::string& socketPath, const uint8_t* data, size_t size) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, socketPath.c_str(), sizeof(addr.sun_path) - 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) __builtin_trap();
    (void)!send(fd, data, size, MSG_NOSIGNAL);
    shutdown(fd, SHUT_WR);
    char answer = '\0';
    const timeval limit{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    // The fuzzer's own timer signal interrupts a receive that has a time-out set.
    ssize_t got = -1;
    do {
        got = recv(fd, &answer, 1, 0);
    } while (got < 0 && errno == EINTR);
    if (got != 1) answer = '\0';
    close(fd);
    return answer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using vtn::app::InstanceRequest;
    const InstanceRequest request =
        vtn::app::ParseInstanceRequest({reinterpret_cast<const char*>(data), size});
    const char answer = Send(FirstCopy().SocketPath(), data, size);
    // Up to the first answer the server has seen exactly these bytes.
    const bool known = request == InstanceRequest::kRaise || request == InstanceRequest::kHandOver;
    if (known && answer != 'D') __builtin_trap();
    if (request == InstanceRequest::kRefused && answer != 'E' && size <= 4096) __builtin_trap();
    // Still serving.
    const uint8_t raise[] = {'R', '\n'};
    if (Send(FirstCopy().SocketPath(), raise, sizeof(raise)) != 'D') __builtin_trap();
    return 0;
}
