/*
 * Forwards a request to vtn_net_send, found by name in the backend; without it the answer comes
 * back unsent.
 */
#include "platform/net/Http.h"

#include "platform/library/Backend.h"

namespace vtn::net {

HttpAnswer Send(const HttpRequest& request) {
    using SendFn = void (*)(const HttpRequest&, HttpAnswer*);
    HttpAnswer answer;
    const auto send =
        lib::ResolveBackendAs<SendFn>(kHttpBackendFile, "vtn_net_send", &answer.error);
    if (send) send(request, &answer);
    return answer;
}

}  // namespace vtn::net
