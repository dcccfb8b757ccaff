#pragma once

#include <base/Result.h>

#include <string>
#include <string_view>

namespace pavix::net {

// An absolute http or https address, parsed by the WHATWG URL Standard's
// rules for these two schemes.
struct WebUrl {
    std::string scheme;
    std::string username;
    std::string password;
    // Serialised: a lower-case domain, a dotted IPv4 address or "[v6]".
    std::string host;
    // Empty when absent or the scheme's default.
    std::string port;
    // Starts with "/".
    std::string path;
    // With their "?" and "#", or empty when absent.
    std::string query;
    std::string fragment;

    bool has_credentials() const { return !username.empty() || !password.empty(); }
    // The parser's normalised text.
    std::string href() const;
};

inline constexpr char const* WEB_URL_EXPECTED_TEXT = "Expected an absolute HTTP or HTTPS URL.";

// `text` as a web address: it must start, untrimmed, with "http://" or
// "https://" (any case) and parse with a host.
Result<WebUrl> parse_web_url(std::string_view text);

}
