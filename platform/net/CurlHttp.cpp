/*
 * Carries out one HTTP request with libcurl, blocking the calling thread until it ends.
 * SendWithCurl sets up a handle, libcurl passes the body piece by piece to Write, and Write
 * appends it to the answer through a Sink. vtn_net_send is the exported entry that Http.cpp looks
 * up by name.
 */
#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "platform/library/Backend.h"
#include "platform/net/Http.h"

namespace vtn::net {

namespace {

struct Sink {
    std::string* body;
    size_t limit;
    bool full{};
};

// Any return value other than the bytes offered makes libcurl stop with a write error. With a
// limit of 1024 and a first piece of 5000, 1024 bytes are kept and 0 is returned.
size_t Write(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const size_t bytes = size * count;
    if (sink->limit == 0) {
        sink->body->append(data, bytes);
        return bytes;
    }
    const size_t room = sink->limit - sink->body->size();
    sink->body->append(data, std::min(room, bytes));
    if (sink->body->size() < sink->limit) return bytes;
    // Enough read: ending the transfer here is not a failure of the request.
    sink->full = true;
    // A piece that just fits is accepted, so a body of exactly the limit ends normally; a further
    // piece finds room 0 and stops the transfer.
    return bytes == room ? bytes : 0;
}

void InitOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

HttpAnswer SendWithCurl(const HttpRequest& request) {
    HttpAnswer answer;
    InitOnce();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) {
        answer.error = "no HTTP client";
        return answer;
    }
    CURL* c = curl.get();
    Sink sink{&answer.body, request.maxBody};
    curl_slist* headers = nullptr;
    for (const std::string& h : request.headers) headers = curl_slist_append(headers, h.c_str());
    // Ask every cache on the way for a fresh answer.
    headers = curl_slist_append(headers, "Cache-Control: no-cache");
    headers = curl_slist_append(headers, "Pragma: no-cache");
    // libcurl does not copy the list, so it must live until the transfer is over.
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerList(headers,
                                                                           curl_slist_free_all);
    curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps libcurl from using signals for time-outs, which would disturb other threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeoutMs));
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.timeoutMs));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headerList.get());
    if (!request.agent.empty()) curl_easy_setopt(c, CURLOPT_USERAGENT, request.agent.c_str());
    if (request.method == "POST") {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        // Not copied either; the request outlives the blocking call below.
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.c_str());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, static_cast<long>(request.body.size()));
    }
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Write);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    const CURLcode code = curl_easy_perform(c);
    // A write error counts as success only when Write itself ended the transfer at the limit.
    if (code != CURLE_OK && !(code == CURLE_WRITE_ERROR && sink.full)) {
        answer.error = curl_easy_strerror(code);
        return answer;
    }
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &answer.status);
    answer.sent = answer.status != 0;
    return answer;
}

}  // namespace vtn::net

VTN_BACKEND_EXPORT void vtn_net_send(const vtn::net::HttpRequest& request,
                                     vtn::net::HttpAnswer* answer) {
    *answer = vtn::net::SendWithCurl(request);
}
