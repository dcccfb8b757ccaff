// install_lsp_pack through one pavix-ipc of a generated 50 MB pack of 5,000
// entries from the loopback HTTPS server (the time the window is held),
// against curl, sha256sum and unzip of the same archive in a row; median of
// 5 each, the two interleaved.
#include "HttpsTestServer.h"
#include "IpcClient.h"
#include "ZipTestWriter.h"

#include <base/Json.h>
#include <base/Sha256.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

using namespace pavix;
using pavix::testing::HttpsTestServer;
using pavix::testing::IpcClient;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Counts the bin/clangd script too, so 4,999 generated files follow it.
constexpr int ENTRIES = 5000;
// Over 4,999 files the random half comes to 51,189,760 bytes, which compression cannot shrink;
// this sets the least size of the archive.
constexpr size_t RANDOM_BYTES = 10 * 1024;
constexpr size_t TEXT_BYTES = 10 * 1024;

// Half of each entry does not compress, half does, as binaries and
// scripts of a real pack.
std::string generated_pack()
{
    // The fixed seed gives the same file contents in each run of the bench, so figures from
    // different runs can be compared.
    std::mt19937_64 random(20);
    std::vector<pavix::testing::ZipTestEntry> entries;
    // The pack's server is a script that hands over to the system's clangd. Mode 0100755 marks a
    // regular file that may be executed; the others get 0100644.
    entries.push_back({ "bin/clangd", "#!/bin/sh\nexec /usr/bin/clangd \"$@\"\n", 0100755, false, true });
    for (int i = 1; i < ENTRIES; ++i) {
        std::string content(RANDOM_BYTES, '\0');
        for (auto& c : content)
            c = static_cast<char>(random());
        std::string line = "// line of file " + std::to_string(i) + " in the generated pack\n";
        // Whole lines are added, so a file may end up to one line beyond 20 KiB.
        while (content.size() < RANDOM_BYTES + TEXT_BYTES)
            content += line;
        // Spreads the files over 50 folders: number 123 goes to lib/23.
        entries.push_back({ "lib/" + std::to_string(i % 50) + "/file" + std::to_string(i) + ".txt", std::move(content), 0100644, false, true });
    }
    return pavix::testing::zip_archive(entries);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The time includes starting the shell. Any status but 0 ends the program, so a broken baseline
// never enters the median.
double shell_seconds(std::string const& command)
{
    auto start = Clock::now();
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "bench: failed: %s\n", command.c_str());
        std::exit(1);
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}

int main()
{
    char pattern[] = "/tmp/pavix-pack-bench-XXXXXX";
    // Resolves symbolic links in the temporary path; canonical needs the folder to exist, which
    // mkdtemp has seen to.
    fs::path root = fs::canonical(::mkdtemp(pattern));
    auto certificates = pavix::testing::make_test_certificates(root / "certificates");
    std::string archive = generated_pack();
    fs::path file = root / "pack.zip";
    // The temporary stream is closed at the end of this statement, so the whole archive is on file
    // before the server is set up.
    std::ofstream(file, std::ios::binary) << archive;

    Json route = HttpsTestServer::file_route(file);
    Json routes = Json::object();
    routes.set("/editor/pavix-lsp-cpp.zip", route);
    HttpsTestServer server(root / "server", certificates, routes);

    fs::create_directories(root / "home");
    // Points the program at the loopback server and its test certificate, and gives it the digest
    // of this very archive. Nothing here creates root/bin, so PATH leads to no programs; the
    // pack's script names its own by absolute path.
    IpcClient client({ { "HOME", (root / "home").string() }, { "XDG_DATA_HOME", (root / "home/data").string() },
        { "PAVIX_SITE_HOST", server.host() }, { "PAVIX_HTTP_CA_FILE", certificates.ca_file.string() },
        { "PAVIX_LSP_SHA256_CPP", sha256_hex(archive) }, { "PATH", (root / "bin").string() } });
    Json args = Json::object();
    args.set("toolId", "cpp");

    std::string url = "https://" + server.host() + "/editor/pavix-lsp-cpp.zip";
    std::string downloaded = (root / "curl.zip").string();
    std::string unpacked = (root / "unzip").string();
    // Joined with &&, so a failing step fails the whole command. -o lets unzip overwrite without
    // asking, as a prompt would stall the bench. sha256sum only does the work of hashing; its
    // result is not compared.
    std::string baseline = "curl -so '" + downloaded + "' --cacert '" + certificates.ca_file.string() + "' '" + url + "' && sha256sum '"
        + downloaded + "' >/dev/null && unzip -q -o '" + downloaded + "' -d '" + unpacked + "'";

    std::vector<double> ours;
    std::vector<double> theirs;
    for (int round = 0; round < 5; ++round) {
        // Runs before the clock starts, so both sides unpack into an empty place each time. In the
        // first round nothing is installed yet, and the call must still answer ok.
        auto removed = client.call("uninstall_lsp_pack", args);
        fs::remove_all(unpacked);
        fs::remove(downloaded);
        if (!removed.ok) {
            std::printf("uninstall_lsp_pack failed: %s\n", removed.error().c_str());
            return 1;
        }
        auto start = Clock::now();
        auto reply = client.call("install_lsp_pack", args, "main");
        ours.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        // An ok reply is not enough: the answer must also report the pack as installed, or the
        // time would stand for something else.
        if (!reply.ok || reply.value.get("lspInstalled")->dump() != "true") {
            std::printf("install_lsp_pack failed: %s\n", reply.value.dump().c_str());
            return 1;
        }
        // Run in the same round as the install, so a slow spell of the machine tends to touch both
        // lists.
        theirs.push_back(shell_seconds(baseline));
    }
    double a = median(ours) * 1000;
    double b = median(theirs) * 1000;
    // Sizes are in units of 1,000,000 bytes. The goal is only printed; missing it leaves the exit
    // status at 0.
    std::printf("install_lsp_pack of %.1f MB, %d entries: %.0f ms; curl + sha256sum + unzip %.0f ms; ratio %.2f (goal <= 1: %s)\n",
        archive.size() / 1e6, ENTRIES, a, b, a / b, a <= b ? "met" : "not met");
    client.finish();
    fs::remove_all(root);
    return 0;
}
