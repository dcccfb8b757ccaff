/*
 * Fetches the latest version and its date from the update host and passes them on only after
 * several checks. check_app_update builds the address, sends the request, then tests status, JSON
 * shape and values in that order, returning at the first failure. The reader settles only the
 * record's shape and types; whether the strings look like a version and a date is decided
 * afterwards by is_version_text and is_date_text.
 */
#include "UpdateCheck.h"

#include "ServiceAddress.h"

#include <base/ErrorText.h>
#include <net/HttpClient.h>
#include <net/HttpStatus.h>
#include <state/StateRecords.h>

namespace pavix::online {

namespace {

// Compares with the characters themselves, so the result depends on no locale and bytes above 0x7f
// are simply not digits.
bool is_ascii_digit(char c)
{
    return c >= '0' && c <= '9';
}

constexpr char const* TOO_LARGE_TEXT = "Update response was too large.";
constexpr char const* INVALID_TEXT = "Update response was invalid.";

JsonRead<AppUpdateResponse> read_response_record(Json const& value, JsonSource source)
{
    // The order of this list sets the field numbers in the switch below, so the two must change
    // together.
    static JsonRecordSpec const spec { "struct AppUpdateResponse", { { "ok", true }, { "latestVersion", true }, { "publishedAt", true } }, true };
    return read_json_record_as<AppUpdateResponse>(value, source, spec, [&](AppUpdateResponse& out, size_t field, Json const& item) -> Result<void, JsonError> {
        switch (field) {
        case 0:
            return json_assign(out.ok, read_json_bool(item, source));
        case 1:
            return json_assign(out.latest_version, read_json_text(item, source));
        default:
            return json_assign(out.published_at, read_json_text(item, source));
        }
    });
}

}

bool is_version_text(std::string_view text)
{
    // Only one v is removed; in vv1 the second is left and fails as a non-digit.
    if (!text.empty() && text.front() == 'v')
        text.remove_prefix(1);
    size_t groups = 0;
    size_t start = 0;
    for (;;) {
        size_t end = text.find('.', start);
        // A dot at the end leaves an empty last group, since substr at the text's length is valid:
        // "1." fails just as "1..2" does.
        std::string_view group = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (group.empty())
            return false;
        for (char c : group) {
            if (!is_ascii_digit(c))
                return false;
        }
        if (++groups > 4)
            return false;
        if (end == std::string_view::npos)
            return true;
        start = end + 1;
    }
}

bool is_date_text(std::string_view text)
{
    if (text.size() != 10)
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        bool ok = (i == 4 || i == 7) ? text[i] == '-' : is_ascii_digit(text[i]);
        if (!ok)
            return false;
    }
    return true;
}

JsonRead<AppUpdateResponse> read_app_update_response(std::string_view body)
{
    return read_stored_record(body, read_response_record);
}

Json app_update_info_to_json(AppUpdateInfo const& info)
{
    Json out = Json::object();
    out.set("latestVersion", info.latest_version);
    out.set("publishedAt", info.published_at);
    return out;
}

Result<AppUpdateInfo> check_app_update(host::Settings const& settings)
{
    net::HttpRequest request;
    request.url = TRY(service_url(settings, UPDATE_HOST_SETTING, "/api/update.php", UPDATE_HOST_MISSING_TEXT));
    request.headers = { { "Accept", "application/json" }, { "User-Agent", "Pavix/" + std::string(app_version()) } };
    auto options = net::http_options_with_timeout(settings, std::chrono::seconds(6));
    options.max_body_bytes = UPDATE_RESPONSE_LIMIT;
    options.too_large_text = TOO_LARGE_TEXT;
    auto response = TRY(net::http_request(request, options));
    if (response.status < 200 || response.status > 299)
        return Error { "Update endpoint returned " + net::http_status_text(response.status) + "." };
    auto parsed = read_app_update_response(response.body);
    if (parsed.is_error())
        return Error { json_error_text(parsed.error()) };
    auto const& answer = parsed.value();
    // An answer with ok set to false gets the same text as one whose version or date has the wrong
    // form.
    if (!answer.ok || !is_version_text(answer.latest_version) || !is_date_text(answer.published_at))
        return Error { INVALID_TEXT };
    return AppUpdateInfo { answer.latest_version, answer.published_at };
}

}
