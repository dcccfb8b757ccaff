#pragma once

#include <base/Result.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace pavix::host {
class Settings;
}

namespace pavix::net {

struct HttpOptions {
    // From the start of the request to the end of the final response's
    // headers, connecting and TLS included.
    std::chrono::milliseconds response_timeout { std::chrono::seconds(30) };
    // From the end of the headers to the end of the body.
    std::chrono::milliseconds body_timeout { std::chrono::seconds(30) };
    // Bodies larger than this are refused as they arrive.
    uint64_t max_body_bytes { uint64_t(1) << 30 };
    // The certificate authorities to trust (CURLOPT_CAINFO); empty: the
    // system's store. Peer and host are always verified.
    std::string ca_file;
    // Replaces the size cap's own text when set.
    std::string too_large_text;
};

// The options with the settings' overrides: `http.ca-file`, and for tests
// `http.response-timeout-ms` and `http.body-timeout-ms`.
HttpOptions http_options_from_settings(host::Settings const& settings);

struct HttpResponse {
    long status { 0 };
    std::string body;
};

// Stops a transfer at the end of the final headers when the status is not
// 2xx, so that an error page is never read whole.
enum class BodyPolicy {
    Always,
    SuccessOnly,
    // The body is never read; the status alone answers.
    Never,
};

// A GET of `url` over http or https, following at most 10 redirects (http
// and https only). No headers of its own are sent. The error is libcurl's
// text for transport and TLS failures, or ours for the deadlines and the
// size cap.
Result<HttpResponse> http_get(std::string const& url, HttpOptions const& options, BodyPolicy policy = BodyPolicy::SuccessOnly);

std::string body_too_large_text(uint64_t limit);

// `http_options_from_settings` with both deadlines set to `timeout` unless
// the settings override them.
HttpOptions http_options_with_timeout(host::Settings const& settings, std::chrono::milliseconds timeout);

struct HttpRequest {
    std::string method { "GET" };
    std::string url;
    // Sent in this order as libcurl's header list; a header named here
    // replaces libcurl's own (User-Agent, Accept, Content-Type).
    std::vector<std::pair<std::string, std::string>> headers;
    // Sent as the body, exactly these bytes, when the method is POST.
    std::string body;
};

// `http_get` with a method, headers and a body of the caller's.
Result<HttpResponse> http_request(HttpRequest const& request, HttpOptions const& options, BodyPolicy policy = BodyPolicy::SuccessOnly);

}
