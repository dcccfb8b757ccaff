/*
 * Makes short-lived certificates with the openssl program and runs a Node HTTPS server as a child
 * process for tests. Test and server exchange data through files in the server's folder: the key,
 * the certificate and routes.json go in, while port.txt, requests.log and exchanges.jsonl come
 * out. The certificates have to exist before a server is constructed. The constructor returns once
 * the port is known, and the destructor stops the child.
 */
#include "HttpsTestServer.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace pavix::testing {

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty string and no error. The wait for port.txt and the
// log readers depend on that.
std::string read_file(fs::path const& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

void write_file(fs::path const& path, std::string const& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Runs a program to its end; throws when it cannot start or fails.
void run(std::vector<std::string> const& command)
{
    std::vector<char*> argv;
    for (auto const& part : command)
        argv.push_back(const_cast<char*>(part.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The program's output is dropped, so just its exit status tells whether it worked.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        throw std::runtime_error("cannot start " + command[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A program ended by a signal counts as failed too. The message takes the first argument, as
    // in "openssl failed: req", so a command needs at least two parts.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(command[0] + " failed: " + command[1]);
}

}

// The three runs depend on each other in this order: a self-signed authority, then the server's
// key with a signing request, then the request signed with the authority's key.
TestCertificates make_test_certificates(fs::path const& folder, std::string const& authority_name)
{
    fs::create_directories(folder);
    TestCertificates made { folder / "ca.pem", folder / "key.pem", folder / "cert.pem" };
    std::string ca_key = (folder / "ca-key.pem").string();
    std::string request = (folder / "request.csr").string();
    std::string extensions = (folder / "extensions.cnf").string();
    write_file(extensions, "basicConstraints=critical,CA:FALSE\nkeyUsage=critical,digitalSignature\n"
                           "extendedKeyUsage=serverAuth\nsubjectAltName=IP:127.0.0.1\n");
    run({ "openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", ca_key,
        "-out", made.ca_file.string(), "-days", "2", "-subj", "/CN=" + authority_name, "-addext",
        "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign" });
    run({ "openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
        made.key_file.string(), "-out", request, "-subj", "/CN=127.0.0.1" });
    // The extensions are given at signing, because openssl does not by default take them over from
    // the request.
    run({ "openssl", "x509", "-req", "-in", request, "-CA", made.ca_file.string(), "-CAkey", ca_key, "-CAcreateserial", "-out",
        made.cert_file.string(), "-days", "2", "-extfile", extensions });
    return made;
}

HttpsTestServer::HttpsTestServer(fs::path folder, TestCertificates const& certificates, Json routes)
    : m_folder(std::move(folder))
{
    fs::create_directories(m_folder);
    // The folder must not be the one the certificates were made in: copy_file reports an error
    // when source and target are the same file.
    fs::copy_file(certificates.key_file, m_folder / "key.pem", fs::copy_options::overwrite_existing);
    fs::copy_file(certificates.cert_file, m_folder / "cert.pem", fs::copy_options::overwrite_existing);
    // Written before the start, so that the routes are in place when the server comes up.
    set_routes(routes);
    std::string script = PAVIX_TEST_HTTPS_SERVER;
    std::string folder_text = m_folder.string();
    char const* argv[] = { "node", script.c_str(), folder_text.c_str(), nullptr };
    if (posix_spawnp(&m_pid, "node", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        throw std::runtime_error("cannot start node");
    // Looks for the port every 20 ms for up to 15 s. An empty read means that the file is not
    // there yet or has no content so far.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
        std::string port = read_file(m_folder / "port.txt");
        if (!port.empty()) {
            m_port = std::stoi(port);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    throw std::runtime_error("the test server did not start");
}

// Waiting after the signal collects the child, so that no zombie is left and the server has really
// ended when this returns.
HttpsTestServer::~HttpsTestServer()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
}

// The rename within one folder swaps the file in a single step, so a reader gets the old routes or
// the new ones, never half of them.
void HttpsTestServer::set_routes(Json const& routes) const
{
    write_file(m_folder / "routes.json.part", routes.dump());
    fs::rename(m_folder / "routes.json.part", m_folder / "routes.json");
}

std::vector<std::string> HttpsTestServer::requests() const
{
    std::vector<std::string> paths;
    std::istringstream stream(read_file(m_folder / "requests.log"));
    for (std::string line; std::getline(stream, line);)
        paths.push_back(line);
    return paths;
}

// Reads the log afresh on each call. A line that does not parse, such as one still being written,
// is left out, and a later call may include it.
std::vector<Json> HttpsTestServer::exchanges() const
{
    std::vector<Json> found;
    std::istringstream stream(read_file(m_folder / "exchanges.jsonl"));
    for (std::string line; std::getline(stream, line);) {
        auto parsed = json_parse(line);
        if (parsed.has_value())
            found.push_back(parsed.value());
    }
    return found;
}

// The route carries the file's path and not its bytes, so binary content need not fit into JSON.
Json HttpsTestServer::file_route(fs::path const& file, int status)
{
    Json route = Json::object();
    route.set("status", status);
    route.set("file", file.string());
    return route;
}

Json HttpsTestServer::text_route(std::string const& body, int status)
{
    Json route = Json::object();
    route.set("status", status);
    route.set("body", body);
    return route;
}

}
