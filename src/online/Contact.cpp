/*
 * Sends a user's message to the contact endpoint and asks the service whether contact is open.
 * Both requests need the signing label and the site host from the settings, and stop before any
 * network traffic when one is missing. A message is trimmed, measured and checked together with
 * the reply address, then put into a JSON body. That exact body is signed, and the timestamp,
 * nonce and signature travel beside it as headers.
 */
#include "Contact.h"

#include "ServiceAddress.h"

#include <base/Json.h>
#include <base/Sha256.h>
#include <base/Utf8.h>
#include <files/Unicode.h>
#include <host/Settings.h>
#include <net/HttpClient.h>
#include <net/HttpStatus.h>
#include <state/StateFolders.h>

#include <array>
#include <chrono>
#include <openssl/hmac.h>
#include <unistd.h>

namespace pavix::online {

namespace {

constexpr char const* SUBJECT = "Pavix\u30a8\u30c7\u30a3\u30bf\u30a2\u30d7\u30ea\u304b\u3089\u9023\u7d61";

std::string hmac_sha256_hex(std::array<uint8_t, 32> const& key, std::string_view data)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<unsigned char const*>(data.data()), data.size(), out, &length);
    return hex_lower(out, length);
}

// Walks whole code points, so white space outside ASCII is found as well.
bool contains_white_space(std::string_view text)
{
    for (size_t offset = 0; offset < text.size();) {
        size_t length = 0;
        char32_t c = decode_code_point(text, offset, length);
        if (files::is_white_space(c))
            return true;
        offset += length;
    }
    return false;
}

// The signing label, or the failure that sends nothing.
Result<std::string> signing_label(host::Settings const& settings)
{
    // An empty setting counts as missing, so no request is ever signed with a key made from an
    // empty label.
    auto label = settings.get(SIGNING_LABEL_SETTING);
    if (!label || label->empty())
        return Error { SIGNING_LABEL_MISSING_TEXT };
    return *label;
}

// Whole seconds and nanoseconds since 1970, or the clock's failure.
Result<std::chrono::nanoseconds> time_since_epoch()
{
    auto since = std::chrono::system_clock::now().time_since_epoch();
    // A clock set before 1970 is refused, which also keeps the later cast to an unsigned type from
    // wrapping round.
    if (since.count() < 0)
        return Error { "second time provided was later than self" };
    return std::chrono::duration_cast<std::chrono::nanoseconds>(since);
}

}

// Code points below 0x80 count 1 and all others 2, so "abc" followed by two kana gives 7. The loop
// relies on decode_code_point reporting a length of at least 1.
size_t half_width_count(std::string_view text)
{
    size_t count = 0;
    for (size_t offset = 0; offset < text.size();) {
        size_t length = 0;
        char32_t c = decode_code_point(text, offset, length);
        count += c < 0x80 ? 1 : 2;
        offset += length;
    }
    return count;
}

bool is_valid_reply_email(std::string_view address)
{
    if (address.size() > 254 || contains_white_space(address))
        return false;
    size_t at = address.find('@');
    if (at == std::string_view::npos || at == 0 || at + 1 == address.size())
        return false;
    std::string_view domain = address.substr(at + 1);
    return domain.find('.') != std::string_view::npos && domain.front() != '.' && address.back() != '.';
}

std::string contact_message_body(std::string_view message, std::string_view reply_email)
{
    Json body = Json::object();
    body.set("appVersion", app_version());
    body.set("message", message);
    body.set("replyEmail", reply_email);
    body.set("subject", SUBJECT);
    return body.dump();
}

// The timestamp is in whole seconds, but the nonce hashes the full nanoseconds with the pid and
// the body, so equal messages sent within one second still differ. For 1500000000 nanoseconds the
// timestamp is "1". The signature covers timestamp, nonce and body joined by line feeds, so
// changing the order or the separators changes the result.
ContactSignature sign_contact_body(std::string_view body, std::string_view label, unsigned __int128 nanoseconds, pid_t pid)
{
    ContactSignature out;
    out.timestamp = decimal_text(nanoseconds / 1000000000u);
    out.nonce = sha256_hex(decimal_text(nanoseconds) + "\n" + std::to_string(pid) + "\n" + std::string(body));
    // The HMAC key is the raw 32-byte SHA-256 digest of the label, not the label's text or its hex
    // form.
    Sha256 key;
    key.update(label);
    out.signature = hmac_sha256_hex(key.finish(), out.timestamp + "\n" + out.nonce + "\n" + std::string(body));
    return out;
}

Result<bool> check_contact_access(host::Settings const& settings)
{
    // Only the failure matters here: without a label no message could be sent, so asking for
    // access would be pointless.
    TRY(signing_label(settings));
    net::HttpRequest request;
    request.url = TRY(service_url(settings, SITE_HOST_SETTING, "/editor/access.php", CONTACT_HOST_MISSING_TEXT));
    request.headers = { { "Accept", "text/plain" }, { "User-Agent", "Pavix" } };
    auto options = net::http_options_with_timeout(settings, std::chrono::seconds(5));
    options.max_body_bytes = CONTACT_ACCESS_LIMIT;
    options.too_large_text = "Contact access response was too large.";
    auto response = TRY(net::http_request(request, options));
    if (response.status < 200 || response.status > 299)
        return Error { "Contact access endpoint returned " + net::http_status_text(response.status) + "." };
    // Trimming lets an answer of "1" with a line feed count as "1"; anything but "1" or "0" is an
    // error, not a refusal.
    std::string answer = files::trim_white_space(utf8_lossy(response.body));
    if (answer == "1")
        return true;
    if (answer == "0")
        return false;
    return Error { "Unexpected contact access response: " + answer };
}

Result<void> send_contact_message(host::Settings const& settings, std::string_view message_argument, std::string_view reply_argument)
{
    auto label = TRY(signing_label(settings));
    std::string url = TRY(service_url(settings, SITE_HOST_SETTING, "/editor/contact.php", CONTACT_HOST_MISSING_TEXT));
    std::string message = files::trim_white_space(message_argument);
    std::string reply_email = files::trim_white_space(reply_argument);
    // Measured after trimming, so padding cannot reach the minimum. Both bounds are inclusive: 15
    // kana give 30 and pass, 4000 give 8000 and pass, 4001 give 8002 and fail.
    size_t width = half_width_count(message);
    if (message.empty() || width < 30)
        return Error { "Message must be at least 30 half-width characters." };
    if (width > 8000)
        return Error { "Message is too long." };
    if (!is_valid_reply_email(reply_email))
        return Error { "Reply email is invalid." };

    net::HttpRequest request;
    request.method = "POST";
    request.url = std::move(url);
    // The body must be final before it is signed below; any later change to its bytes would no
    // longer match the signature.
    request.body = contact_message_body(message, reply_email);
    auto since = TRY(time_since_epoch());
    auto signed_body = sign_contact_body(request.body, label, static_cast<unsigned __int128>(since.count()), ::getpid());
    request.headers = {
        { "Content-Type", "application/json" },
        { "Accept", "application/json" },
        { "User-Agent", "Pavix" },
        { "X-Pavix-Timestamp", signed_body.timestamp },
        { "X-Pavix-Nonce", signed_body.nonce },
        { "X-Pavix-Signature", signed_body.signature },
    };
    auto options = net::http_options_with_timeout(settings, std::chrono::seconds(12));
    auto response = TRY(net::http_request(request, options, net::BodyPolicy::Never));
    // Success rests on the status alone; nothing from the response's body is looked at.
    if (response.status < 200 || response.status > 299)
        return Error { "Contact endpoint returned " + net::http_status_text(response.status) + "." };
    return {};
}

}
