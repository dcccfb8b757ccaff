/*
 * Downloads one remote image with libcurl and returns it as a base64 "data:" URL. A fetch parses
 * the address, takes the process-wide client, sets up an easy handle of its own and runs the
 * transfer on the calling thread. Meanwhile libcurl feeds the header and body callbacks, which
 * share one transfer record: the headers decide whether the image is acceptable, and the body is
 * gathered under the size limit. A callback that stops the transfer leaves its reason in that
 * record, and the fetch looks there before it looks at libcurl's own result.
 */
#include "ImageFetch.h"

#include "HttpStatus.h"
#include "WebUrl.h"

#include <base/ErrorText.h>

#include <array>
#include <cerrno>
#include <curl/curl.h>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <openssl/evp.h>
#include <optional>
#include <strings.h>
#include <variant>

namespace pavix::net {

namespace {

// Matched exactly against the normalised type, so entries have to be lower case and without
// parameters.
constexpr std::array<std::string_view, 9> IMAGE_CONTENT_TYPES {
    "image/png", "image/gif", "image/bmp", "image/jpeg", "image/webp", "image/avif", "image/x-icon", "image/svg+xml",
    "image/vnd.microsoft.icon",
};

constexpr char const* TOO_LARGE_TEXT = "Image exceeds the 10 MiB size limit.";

// The client every image fetch shares: the trusted authorities read once,
// and a share of connections, name lookups and TLS sessions so that later
// images from a server reuse what earlier ones opened. Each fetch has its
// own easy handle; only the share crosses threads, under its locks.
class ImageHttpClient {
public:
    ImageHttpClient()
        : m_share(curl_share_init())
    {
        // The lock callbacks and their user pointer are in place before any kind of data is marked
        // as shared.
        curl_share_setopt(m_share, CURLSHOPT_LOCKFUNC, lock);
        curl_share_setopt(m_share, CURLSHOPT_UNLOCKFUNC, unlock);
        curl_share_setopt(m_share, CURLSHOPT_USERDATA, this);
        curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
        curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    }
    // The share holds this object's address for its callbacks, so a copy would be left using the
    // locks of another object.
    ImageHttpClient(ImageHttpClient const&) = delete;
    ImageHttpClient& operator=(ImageHttpClient const&) = delete;

    bool valid() const { return m_share != nullptr; }
    CURLSH* share() const { return m_share; }
    // Filled while the client is built and only read afterwards, so fetches use it without a lock.
    // Empty means that no authorities are passed to libcurl, which then uses its default store.
    std::string ca_bundle;

private:
    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user)
    {
        // One mutex for each kind of shared data, so a name lookup does not wait for the TLS
        // session cache. The access argument is ignored, so shared reads exclude each other too.
        static_cast<ImageHttpClient*>(user)->m_locks[size_t(data) % LOCKS].lock();
    }
    static void unlock(CURL*, curl_lock_data data, void* user)
    {
        static_cast<ImageHttpClient*>(user)->m_locks[size_t(data) % LOCKS].unlock();
    }

    static constexpr size_t LOCKS = CURL_LOCK_DATA_LAST;
    CURLSH* m_share { nullptr };
    std::array<std::mutex, LOCKS> m_locks;
};

// Built once for the run, whatever the outcome: a failed build is never
// retried and its text answers every later fetch.
using ImageClientCell = std::variant<std::unique_ptr<ImageHttpClient>, std::string>;

ImageClientCell build_image_http_client(ImageClientSettings const& settings)
{
    static std::once_flag curl_ready;
    // libcurl's global set-up has to come before the share is created.
    std::call_once(curl_ready, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    auto client = std::make_unique<ImageHttpClient>();
    if (!client->valid())
        return std::string("Could not build the image HTTP client.");
    if (!settings.ca_file.empty()) {
        std::ifstream file(settings.ca_file, std::ios::binary);
        if (!file)
            return "Could not read the trusted certificate authorities: " + io_error_text_from_errno(errno);
        // The whole file is kept in memory, so later fetches do not touch the disk and do not
        // notice changes to it.
        client->ca_bundle.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    return client;
}

ImageClientCell const& image_http_client(ImageClientSettings const& settings)
{
    static std::once_flag once;
    static ImageClientCell cell;
    // Callers that arrive during the build wait for it to end. The settings of the first caller
    // count and those of later ones are ignored. The reference stays valid because the cell is
    // static.
    std::call_once(once, [&] { cell = build_image_http_client(settings); });
    return cell;
}

bool is_followed_redirect(long status, bool has_location)
{
    // Without a Location there is nothing to follow, so such a 302 counts as the final response
    // and is refused by check_final_headers. Other 3xx codes, such as 304, are refused there even
    // with a Location.
    return has_location && (status == 301 || status == 302 || status == 303 || status == 307 || status == 308);
}

// The state of one fetch, handed to both callbacks as their user pointer. They can give libcurl
// only a byte count, so the text of a refusal travels through here.
struct ImageTransfer {
    CURL* handle { nullptr };
    bool location_seen { false };
    std::optional<std::string> content_type;
    std::string body;
    // Set when a callback ends the transfer; the fetch's answer.
    std::optional<std::string> failure;
    std::optional<std::string> media_type;
};

// The end of the final response's headers decides before any body byte.
std::optional<std::string> check_final_headers(ImageTransfer& transfer, long status)
{
    if (status >= 400 && status <= 499)
        return "HTTP status client error (" + http_status_text(status) + ")";
    if (status >= 500 && status <= 599)
        return "HTTP status server error (" + http_status_text(status) + ")";
    // Reached by redirects that are not followed and by codes outside the usual ranges.
    if (status < 200 || status > 299)
        return std::string("Image request did not return a successful response.");
    // A missing Content-Type becomes the empty string, which matches no known type and is refused.
    auto type = normalised_content_type(transfer.content_type.value_or(""));
    bool accepted = false;
    for (auto known : IMAGE_CONTENT_TYPES)
        accepted = accepted || type == known;
    if (!accepted)
        return std::string("Unsupported image content type.");
    // An early refusal for servers that declare a length. Exactly 10485760 passes and 10485761
    // does not. With no declared length the value is not positive, and on_image_body enforces the
    // limit alone.
    curl_off_t declared = -1;
    if (curl_easy_getinfo(transfer.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared) == CURLE_OK && declared > 0
        && uint64_t(declared) > IMAGE_SIZE_LIMIT)
        return std::string(TOO_LARGE_TEXT);
    // Set last, so a present media type means that every header check has passed.
    transfer.media_type = type;
    return std::nullopt;
}

size_t on_image_header(char* data, size_t size, size_t count, void* user)
{
    auto& transfer = *static_cast<ImageTransfer*>(user);
    size_t length = size * count;
    std::string_view line(data, length);
    // libcurl passes on the headers of each response in a redirect chain, and a status line starts
    // a new one. Clearing here keeps the Location and type of a 302 from being taken for those of
    // the 200 after it.
    if (line.starts_with("HTTP/")) {
        transfer.location_seen = false;
        transfer.content_type.reset();
        return length;
    }
    // The line has no terminating NUL, so its length is checked before the bytes are compared.
    if (line.size() >= 9 && strncasecmp(line.data(), "location:", 9) == 0) {
        transfer.location_seen = true;
        return length;
    }
    if (line.size() >= 13 && strncasecmp(line.data(), "content-type:", 13) == 0) {
        // The first Content-Type of a response wins. Its line ending has to go, because
        // normalised_content_type answers control bytes with an empty string.
        if (!transfer.content_type) {
            auto value = line.substr(13);
            while (!value.empty() && (value.back() == '\n' || value.back() == '\r'))
                value.remove_suffix(1);
            transfer.content_type = std::string(value);
        }
        return length;
    }
    // Only the blank line that closes a header block goes on to the decision below.
    if (line != "\r\n" && line != "\n")
        return length;
    long status = 0;
    curl_easy_getinfo(transfer.handle, CURLINFO_RESPONSE_CODE, &status);
    // Another header block follows an interim 1xx response or a followed redirect, so nothing is
    // decided yet.
    if ((status >= 100 && status < 200) || is_followed_redirect(status, transfer.location_seen))
        return length;
    transfer.failure = check_final_headers(transfer, status);
    // Returning fewer bytes than were offered makes libcurl abort the transfer.
    return transfer.failure ? 0 : length;
}

size_t on_image_body(char* data, size_t size, size_t count, void* user)
{
    auto& transfer = *static_cast<ImageTransfer*>(user);
    size_t length = size * count;
    // Never more than the limit plus one byte is held.
    size_t room = size_t(IMAGE_SIZE_LIMIT + 1 - transfer.body.size());
    // With 10485000 bytes held, the room is 761. A chunk of 16384 is cut to 761, which takes the
    // body one byte past the limit and ends the transfer, while a chunk of 760 fills it exactly
    // and passes. The subtraction for the room cannot wrap, since a body over the limit ends the
    // transfer at once.
    transfer.body.append(data, std::min(length, room));
    if (transfer.body.size() > IMAGE_SIZE_LIMIT) {
        transfer.failure = TOO_LARGE_TEXT;
        return 0;
    }
    return length;
}

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

std::string base64(std::string const& bytes)
{
    // Four characters for each started group of three bytes, plus one for the NUL that
    // EVP_EncodeBlock appends. Four bytes give 4 * 2 + 1 = 9, of which 8 are kept. The cast to int
    // holds because bodies are capped at about 10 MiB.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), reinterpret_cast<unsigned char const*>(bytes.data()), int(bytes.size()));
    out.resize(size_t(written));
    return out;
}

}

std::string normalised_content_type(std::string_view value)
{
    // The whole value is checked before the cut at ";", so a control byte in a parameter rejects
    // the type too. " Image/PNG ; q=1" becomes "image/png".
    for (unsigned char c : value)
        if (c != '\t' && (c < 0x20 || c > 0x7E))
            return {};
    value = value.substr(0, value.find(';'));
    auto space = [](char c) { return c == ' ' || c == '\t'; };
    while (!value.empty() && space(value.front()))
        value.remove_prefix(1);
    while (!value.empty() && space(value.back()))
        value.remove_suffix(1);
    std::string out;
    for (char c : value)
        out += c >= 'A' && c <= 'Z' ? char(c + 32) : c;
    return out;
}

Result<std::string> fetch_image_as_data_url(std::string_view address, ImageClientSettings const& settings)
{
    // The address checks come before the client, so a bad address neither builds it nor reports
    // its build error.
    auto url = TRY(parse_web_url(address));
    if (url.has_credentials())
        return Error { "Image URLs cannot include credentials." };
    auto const& cell = image_http_client(settings);
    if (auto const* failure = std::get_if<std::string>(&cell))
        return Error { *failure };
    auto const& client = *std::get<std::unique_ptr<ImageHttpClient>>(cell);

    std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
    if (!handle)
        return Error { "Could not start the image request." };
    std::unique_ptr<curl_slist, ListDeleter> headers(curl_slist_append(nullptr, "Accept: image/*"));
    ImageTransfer transfer;
    transfer.handle = handle.get();
    // libcurl is given the address as parse_web_url normalised it, not the caller's text.
    auto href = url.href();

    CURL* curl = handle.get();
    curl_easy_setopt(curl, CURLOPT_URL, href.c_str());
    curl_easy_setopt(curl, CURLOPT_SHARE, client.share());
    // Keeps libcurl from using signals for timeouts, which do not suit a process with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // The option above covers the first address alone, so redirect targets need the same limit.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_AUTOREFERER, 0L);
    // Covers the whole transfer, with connecting, redirects and the body.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 15000L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // The blob points into the client's string without a copy. That works because the client
    // outlives the transfer and its bundle no longer changes.
    curl_blob authorities { const_cast<char*>(client.ca_bundle.data()), client.ca_bundle.size(), CURL_BLOB_NOCOPY };
    if (!client.ca_bundle.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &authorities);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_image_header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_image_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);

    CURLcode code = curl_easy_perform(curl);
    // Comes first because a transfer stopped by a callback also yields a libcurl error, whose
    // general text would hide the real reason.
    if (transfer.failure)
        return Error { *transfer.failure };
    // libcurl's texts name no host; its error buffer would.
    if (code != CURLE_OK)
        return Error { curl_easy_strerror(code) };
    if (!transfer.media_type) {
        // No final headers were seen (for example a redirect without a target).
        return Error { "Image request did not return a successful response." };
    }
    return "data:" + *transfer.media_type + ";base64," + base64(transfer.body);
}

}
