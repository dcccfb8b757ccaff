// http_get against the loopback HTTPS server: what other callers than the
// pack download rely on (bodies of error statuses, a missing CA file, the
// schemes refused).
#include <net/HttpClient.h>

#include <HttpsTestServer.h>
#include <files/FilesTestSupport.h>

#include <gtest/gtest.h>


using namespace pavix;
using namespace pavix::net;
using pavix::testing::HttpsTestServer;

// Each request is judged by its result, and the server's own request log is compared at the end.
TEST(HttpClient, StatusesBodiesAndRefusals)
{
    pavix::files::testing::TempFolder folder;
    auto certificates = pavix::testing::make_test_certificates(folder.path / "certificates");
    Json routes = Json::object();
    routes.set("/ok", HttpsTestServer::text_route("hello", 200));
    routes.set("/missing", HttpsTestServer::text_route("not here", 404));
    HttpsTestServer server(folder.path / "server", certificates, routes);
    HttpOptions options;
    // Certificates are always verified, so the loopback server's test authority has to be named
    // here.
    options.ca_file = certificates.ca_file.string();
    std::string base = "https://" + server.host();

    auto ok = http_get(base + "/ok", options);
    ASSERT_FALSE(ok.is_error()) << ok.error().message;
    EXPECT_EQ(ok.value().status, 200);
    EXPECT_EQ(ok.value().body, "hello");

    // An error status: its body is read only when asked for.
    auto skipped = http_get(base + "/missing", options);
    // A 404 is a completed exchange, so it comes back as a value with a status and not as an
    // error.
    ASSERT_FALSE(skipped.is_error());
    EXPECT_EQ(skipped.value().status, 404);
    EXPECT_EQ(skipped.value().body, "");
    auto read = http_get(base + "/missing", options, BodyPolicy::Always);
    ASSERT_FALSE(read.is_error());
    EXPECT_EQ(read.value().body, "not here");

    // A copy, so that the CA path is the one thing that differs from the request that succeeded.
    HttpOptions missing_ca = options;
    missing_ca.ca_file = (folder.path / "no-such-ca.pem").string();
    auto unreadable = http_get(base + "/ok", missing_ca);
    ASSERT_TRUE(unreadable.is_error());
    // The message has to name the path, or a user could not tell which setting is wrong.
    EXPECT_NE(unreadable.error().message.find("no-such-ca.pem"), std::string::npos) << unreadable.error().message;

    // Both are refused for their scheme, so no FTP server has to listen for the second one.
    for (std::string url : { "file:///etc/passwd", "ftp://127.0.0.1/x" }) {
        auto refused = http_get(url, options);
        ASSERT_TRUE(refused.is_error()) << url;
        EXPECT_NE(refused.error().message.find("not supported"), std::string::npos) << refused.error().message;
    }
    // The two reads of the 404 both reach the server. The unreadable CA file and the refused
    // schemes add nothing, which shows that they fail before a request is sent.
    EXPECT_EQ(server.requests(), (std::vector<std::string> { "/ok", "/missing", "/missing", }));
}
