#pragma once

#include <base/Result.h>

#include <chrono>
#include <cstdint>
#include <string>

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
};

// A GET of `url` over http or https, following at most 10 redirects (http
// and https only). No headers of its own are sent. The error is libcurl's
// text for transport and TLS failures, or ours for the deadlines and the
// size cap.
Result<HttpResponse> http_get(std::string const& url, HttpOptions const& options, BodyPolicy policy = BodyPolicy::SuccessOnly);

std::string body_too_large_text(uint64_t limit);

}
