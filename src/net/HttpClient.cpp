/*
 * Runs one blocking HTTP or HTTPS request per call through libcurl and turns the outcome into a
 * response or an error text. A Transfer on the caller's stack links the request with three
 * callbacks that libcurl runs meanwhile: the header callback finds the final response and decides
 * whether its body is wanted, the body callback collects it up to the limit, and the progress
 * callback keeps the two deadlines. Whatever they record is examined before libcurl's own result
 * code, since stopping a transfer makes that code an error.
 */
#include "HttpClient.h"

#include <host/Settings.h>

#include <charconv>
#include <curl/curl.h>
#include <memory>
#include <mutex>
#include <optional>
#include <strings.h>

namespace pavix::net {

namespace {

using Clock = std::chrono::steady_clock;

std::chrono::milliseconds milliseconds_setting(host::Settings const& settings, std::string const& key, std::chrono::milliseconds fallback)
{
    auto text = settings.get(key);
    if (!text)
        return fallback;
    // The whole text has to be a positive decimal: "500" is taken, while "500ms", "-5", "0", an
    // empty text or a number too large for 64 bits gives the fallback.
    uint64_t value = 0;
    auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end != text->data() + text->size() || value == 0)
        return fallback;
    return std::chrono::milliseconds(value);
}

// 1000 gives "1 second", 30000 "30 seconds" and 1500 "1500 milliseconds".
std::string seconds_text(std::chrono::milliseconds duration)
{
    auto count = duration.count();
    if (count % 1000 == 0)
        return std::to_string(count / 1000) + (count == 1000 ? " second" : " seconds");
    return std::to_string(count) + " milliseconds";
}

// What the callbacks share during one transfer.
struct Transfer {
    // Borrowed, like the options; both have to outlive the transfer.
    CURL* handle { nullptr };
    HttpOptions const* options { nullptr };
    BodyPolicy policy { BodyPolicy::SuccessOnly };
    Clock::time_point started;
    // Empty until the final response's headers end; this decides which of the two deadlines
    // applies.
    std::optional<Clock::time_point> headers_done;
    long final_status { 0 };
    std::string body;
    // Set when a callback stopped the transfer; takes the place of libcurl's.
    std::optional<std::string> failure;
    // A wanted stop, not an error: the caller still gets the status, with an empty body.
    bool stopped_for_status { false };
    bool location_seen { false };
};

std::string too_large_text(HttpOptions const& options)
{
    return options.too_large_text.empty() ? body_too_large_text(options.max_body_bytes) : options.too_large_text;
}

struct HeaderListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// 300 and 304 are left out, so they count as final even with a Location.
bool is_redirect(long status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Called once per header line, which has no terminating zero. Returning anything but the full
// length makes libcurl abort.
size_t on_header(char* data, size_t size, size_t count, void* user)
{
    auto& transfer = *static_cast<Transfer*>(user);
    size_t length = size * count;
    std::string_view line(data, length);
    if (line.starts_with("HTTP/")) {
        // A status line begins a new response, so a Location from the previous one must not count.
        transfer.location_seen = false;
        return length;
    }
    if (line.size() > 9 && strncasecmp(line.data(), "location:", 9) == 0) {
        transfer.location_seen = true;
        return length;
    }
    if (line != "\r\n" && line != "\n")
        return length;
    // The end of one response's headers: interim responses and redirects
    // that libcurl follows are not the final one.
    long status = 0;
    curl_easy_getinfo(transfer.handle, CURLINFO_RESPONSE_CODE, &status);
    // A 302 with a Location is passed over, but one without it cannot be followed and is final.
    if (status < 200 || (is_redirect(status) && transfer.location_seen))
        return length;
    transfer.final_status = status;
    // Switches on_progress to the body deadline; redirects before this point count towards the
    // response deadline.
    transfer.headers_done = Clock::now();
    if (transfer.policy == BodyPolicy::Never || (transfer.policy == BodyPolicy::SuccessOnly && (status < 200 || status > 299))) {
        transfer.stopped_for_status = true;
        return 0;
    }
    // Refuses an oversized body before any of it is stored. An unknown length stays at -1 and is
    // left to the count in on_body.
    curl_off_t announced = -1;
    if (curl_easy_getinfo(transfer.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK && announced > 0
        && static_cast<uint64_t>(announced) > transfer.options->max_body_bytes) {
        transfer.failure = too_large_text(*transfer.options);
        return 0;
    }
    return length;
}

size_t on_body(char* data, size_t size, size_t count, void* user)
{
    auto& transfer = *static_cast<Transfer*>(user);
    size_t length = size * count;
    // Tested before appending, so the stored body stays within the limit; exactly the limit is
    // accepted.
    if (transfer.body.size() + length > transfer.options->max_body_bytes) {
        transfer.failure = too_large_text(*transfer.options);
        return 0;
    }
    transfer.body.append(data, length);
    return length;
}

// libcurl's own time-out is one total; the two deadlines are kept here.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // A return value other than 0 aborts the transfer. Being called at intervals, this can notice
    // a deadline slightly late.
    auto& transfer = *static_cast<Transfer*>(user);
    auto now = Clock::now();
    if (!transfer.headers_done) {
        if (now - transfer.started > transfer.options->response_timeout) {
            transfer.failure = "Request timed out: no response within " + seconds_text(transfer.options->response_timeout) + ".";
            return 1;
        }
    } else if (now - *transfer.headers_done > transfer.options->body_timeout) {
        transfer.failure = "Request timed out: the response body took longer than " + seconds_text(transfer.options->body_timeout) + ".";
        return 1;
    }
    return 0;
}

void initialise_once()
{
    static std::once_flag once;
    // Concurrent first requests wait here until the global set-up is done.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct HandleDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

}

std::string body_too_large_text(uint64_t limit)
{
    return "The download is larger than the limit of " + std::to_string(limit) + " bytes.";
}

HttpOptions http_options_from_settings(host::Settings const& settings)
{
    HttpOptions options;
    options.ca_file = settings.get_or("http.ca-file", "");
    options.response_timeout = milliseconds_setting(settings, "http.response-timeout-ms", options.response_timeout);
    options.body_timeout = milliseconds_setting(settings, "http.body-timeout-ms", options.body_timeout);
    return options;
}

// The timeout is a fallback for both deadlines, not an override: with a setting of 500, a timeout
// of 60000 still gives 500.
HttpOptions http_options_with_timeout(host::Settings const& settings, std::chrono::milliseconds timeout)
{
    auto options = http_options_from_settings(settings);
    options.response_timeout = milliseconds_setting(settings, "http.response-timeout-ms", timeout);
    options.body_timeout = milliseconds_setting(settings, "http.body-timeout-ms", timeout);
    return options;
}

Result<HttpResponse> http_get(std::string const& url, HttpOptions const& options, BodyPolicy policy)
{
    HttpRequest request;
    request.url = url;
    return http_request(request, options, policy);
}

// Any method other than "POST" is sent as a GET and its body ignored.
Result<HttpResponse> http_request(HttpRequest const& request, HttpOptions const& options, BodyPolicy policy)
{
    initialise_once();
    std::unique_ptr<CURL, HandleDeleter> handle(curl_easy_init());
    if (!handle)
        return Error { "Could not create the HTTP client." };
    Transfer transfer;
    transfer.handle = handle.get();
    transfer.options = &options;
    transfer.policy = policy;
    char error_buffer[CURL_ERROR_SIZE] = {};

    CURL* curl = handle.get();
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_buffer);
    // Keeps libcurl from using signals, which would affect the whole process when requests run on
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    if (request.method == "POST") {
        // libcurl keeps this pointer without copying, so the request must stay unchanged until the
        // transfer ends. The explicit size lets the body contain zero bytes.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    } else {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }
    // The caller's headers as one list in their order; an empty "Expect:"
    // keeps libcurl from waiting for a 100 Continue before a body.
    std::vector<std::string> lines;
    for (auto const& [name, value] : request.headers)
        lines.push_back(name + ": " + value);
    if (request.method == "POST")
        lines.push_back("Expect:");
    std::unique_ptr<curl_slist, HeaderListDeleter> header_list;
    for (auto const& line : lines) {
        // A failed append returns null and leaves the old list to its owner. On success the result
        // heads the old nodes too, so ownership is released before reset, which would otherwise
        // free them.
        curl_slist* grown = curl_slist_append(header_list.get(), line.c_str());
        if (!grown)
            return Error { "Could not create the HTTP client." };
        (void)header_list.release();
        header_list.reset(grown);
    }
    if (header_list)
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, header_list.get());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Applies to redirect targets as well, so a Location with ftp or file fails.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options.ca_file.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, options.ca_file.c_str());
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    // Progress calls are off by default; without this line neither deadline would be enforced.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);

    // Name lookup, connecting and the TLS handshake all count towards the response deadline.
    transfer.started = Clock::now();
    CURLcode code = curl_easy_perform(curl);
    // Checked first because a stop by callback also leaves an error code; a 404 would otherwise be
    // reported as a failed write.
    if (transfer.stopped_for_status)
        return HttpResponse { transfer.final_status, {} };
    if (transfer.failure)
        return Error { *transfer.failure };
    // The buffer holds the more detailed message but can be empty, hence the general text as a
    // fallback.
    if (code != CURLE_OK)
        return Error { error_buffer[0] ? std::string(error_buffer) : std::string(curl_easy_strerror(code)) };
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    return HttpResponse { status, std::move(transfer.body) };
}

}
