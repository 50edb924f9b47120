#pragma once
// One HTTP request with a total time-out, over libcurl (in the web backend, loaded by the first
// request on the thread that sends it). Only http and https, no redirects followed, nothing
// cached. Any thread; one request a call.
//
//   vtn::net::HttpRequest r{.url = "http://127.0.0.1:8080/page.html", .method = "POST"};
//   const vtn::net::HttpAnswer a = vtn::net::Send(r);
//   if (a.sent && a.status / 100 == 2) use(a.body);
#include <cstddef>
#include <string>
#include <vector>

namespace vtn::net {

struct HttpRequest {
    std::string url;
    std::string method{"GET"};  // "GET" or "POST"
    std::vector<std::string> headers;
    std::string body;
    std::string agent;
    size_t maxBody{};     // 0: the whole body
    int timeoutMs{3000};  // the whole request, connecting included
};

struct HttpAnswer {
    bool sent{};       // an answer came back
    long status{};     // its HTTP status
    std::string body;  // at most maxBody bytes of it
    std::string error;
};

constexpr const char* kHttpBackendFile = "vtn_http.so";

HttpAnswer Send(const HttpRequest& request);

}  // namespace vtn::net
