#pragma once

#include <base/Json.h>

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace pavix::testing {

// A test certificate authority and a certificate for 127.0.0.1 signed by
// it, made with the openssl program in `folder`.
struct TestCertificates {
    std::filesystem::path ca_file;
    std::filesystem::path key_file;
    std::filesystem::path cert_file;
};
TestCertificates make_test_certificates(std::filesystem::path const& folder, std::string const& authority_name = "Pavix Test Authority");

// tests/support/https-server.mjs on a loopback port with the given
// certificate; routes are set (and may be changed) by `set_routes`.
class HttpsTestServer {
public:
    HttpsTestServer(std::filesystem::path folder, TestCertificates const& certificates, Json routes = Json::object());
    ~HttpsTestServer();
    HttpsTestServer(HttpsTestServer const&) = delete;
    HttpsTestServer& operator=(HttpsTestServer const&) = delete;

    // "127.0.0.1:PORT", the value of `site.host`.
    std::string host() const { return "127.0.0.1:" + std::to_string(m_port); }
    void set_routes(Json const& routes) const;
    // The paths asked for so far, in order.
    std::vector<std::string> requests() const;
    // The requests so far, in order: {"method", "url", "headers" (names and
    // values alternating, as sent), "body" (base64)}.
    std::vector<Json> exchanges() const;

    // A route answering `status` with the file's bytes (or `body`).
    static Json file_route(std::filesystem::path const& file, int status = 200);
    static Json text_route(std::string const& body, int status);

private:
    std::filesystem::path m_folder;
    pid_t m_pid { -1 };
    int m_port { 0 };
};

}
