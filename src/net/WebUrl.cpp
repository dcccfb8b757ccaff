/*
 * Parses http and https addresses in the manner of the WHATWG URL rules and writes them back in
 * one normal form. The parser checks the scheme, cuts the rest into user info, host, port, path,
 * query and fragment, and normalises each part on its own. A host takes one of three routes:
 * bracketed IPv6, a domain turned into ASCII, or IPv4 when the last label of that domain is a
 * number. Helpers report a bad host by returning no value, which the parser turns into its one
 * error text. The parts keep their delimiters where href expects them, so writing the address is
 * plain joining.
 */
#include "WebUrl.h"

#include <base/Utf8.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <unicode/uidna.h>
#include <vector>

namespace pavix::net {

namespace {

// Which bytes each component percent-encodes, besides C0 controls and
// everything above U+007E. A "^" stays literal in paths, as node 20's
// parser writes it.
constexpr std::string_view FRAGMENT_SET = " \"<>`";
// A "%" is in none of these sets, so escapes already present stay as they are: "%20" does not
// become "%2520".
constexpr std::string_view SPECIAL_QUERY_SET = " \"#<>'";
constexpr std::string_view PATH_SET = " \"#<>?`{}";
constexpr std::string_view USERINFO_SET = " \"#<>?^`{}/:;=@[\\]|";

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex_digit(char c) { return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
int hex_value(char c)
{
    if (is_ascii_digit(c))
        return c - '0';
    // Expects a hex digit. Setting bit 0x20 turns "F" into "f", which gives 15.
    return (c | 0x20) - 'a' + 10;
}
char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }
// Backslashes count as slashes in http and https addresses.
bool is_slash(char c) { return c == '/' || c == '\\'; }

// Invalid UTF-8 reads as U+FFFD, as the parser sees text, not bytes.
void percent_encode(std::string& out, std::string_view text, std::string_view set)
{
    static constexpr char HEX[] = "0123456789ABCDEF";
    // Read as unsigned, so that bytes of multi-byte characters compare as above 0x7E and index HEX
    // correctly. Each byte is escaped by itself: C3 A9 becomes "%C3%A9".
    for (unsigned char c : text) {
        if (c < 0x20 || c > 0x7E || set.find(char(c)) != std::string_view::npos) {
            out += '%';
            out += HEX[c >> 4];
            out += HEX[c & 15];
        } else {
            out += char(c);
        }
    }
}

std::string encoded(std::string_view text, std::string_view set)
{
    std::string out;
    percent_encode(out, text, set);
    return out;
}

std::string percent_decode(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Incomplete or malformed escapes such as "%4" or "%zz" stay as text. Decoding is a single
        // pass, so "%2541" becomes "%41" and goes no further.
        if (text[i] == '%' && i + 2 < text.size() && is_hex_digit(text[i + 1]) && is_hex_digit(text[i + 2])) {
            out += char(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The IPv4 number parser: decimal, "0x" hexadecimal or "0" octal.
std::optional<uint64_t> ipv4_number(std::string_view part)
{
    // An empty part, as in "1..2", is not a number.
    if (part.empty())
        return std::nullopt;
    int radix = 10;
    // "010" reads as 8 and "09" fails, since 9 is no octal digit. A lone "0" is decimal, and "0x"
    // without digits reads as 0.
    if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
        radix = 16;
        part.remove_prefix(2);
    } else if (part.size() >= 2 && part[0] == '0') {
        radix = 8;
        part.remove_prefix(1);
    }
    uint64_t value = 0;
    for (char c : part) {
        int digit = radix == 16 ? (is_hex_digit(c) ? hex_value(c) : -1) : (is_ascii_digit(c) ? c - '0' : -1);
        if (digit < 0 || digit >= radix)
            return std::nullopt;
        // Anything above 2^32 fails later; keep the value from overflowing.
        value = std::min<uint64_t>(value * radix + digit, uint64_t(1) << 40);
    }
    return value;
}

std::vector<std::string_view> split_dots(std::string_view text)
{
    // There is at least one part even for empty text, so callers may use back() freely. "a." gives
    // "a" and an empty part. The parts are views, so the text has to outlive them.
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        size_t dot = text.find('.', start);
        parts.push_back(text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos)
            return parts;
        start = dot + 1;
    }
}

// Whether the host's last label (a trailing empty one aside) is a number,
// so that the host must be an IPv4 address.
bool ends_in_a_number(std::string_view host)
{
    auto parts = split_dots(host);
    if (parts.back().empty()) {
        if (parts.size() == 1)
            return false;
        parts.pop_back();
    }
    auto last = parts.back();
    if (!last.empty() && std::all_of(last.begin(), last.end(), is_ascii_digit))
        return true;
    return last.size() >= 2 && last[0] == '0' && (last[1] == 'x' || last[1] == 'X')
        && std::all_of(last.begin() + 2, last.end(), is_hex_digit);
}

std::optional<std::string> ipv4_host(std::string_view host)
{
    auto parts = split_dots(host);
    if (parts.back().empty() && parts.size() > 1)
        parts.pop_back();
    if (parts.size() > 4)
        return std::nullopt;
    std::vector<uint64_t> numbers;
    for (auto part : parts) {
        auto number = ipv4_number(part);
        if (!number)
            return std::nullopt;
        numbers.push_back(*number);
    }
    // Every part but the last fills exactly one byte.
    for (size_t i = 0; i + 1 < numbers.size(); ++i)
        if (numbers[i] > 255)
            return std::nullopt;
    // The last part fills all the bytes that remain: below 2^32 when alone, below 2^24 after one
    // part, below 256 after three.
    if (numbers.back() >= (uint64_t(1) << (8 * (5 - numbers.size()))))
        return std::nullopt;
    // "127.1" gives 1 + (127 << 24), which is written as 127.0.0.1.
    uint64_t address = numbers.back();
    for (size_t i = 0; i + 1 < numbers.size(); ++i)
        address += numbers[i] << (8 * (3 - i));
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += std::to_string((address >> shift) & 255);
        if (shift)
            out += '.';
    }
    return out;
}

std::optional<std::array<uint16_t, 8>> ipv6_pieces(std::string_view input)
{
    std::array<uint16_t, 8> address {};
    size_t piece = 0;
    // The index of the first piece after "::", once one has been read. The pieces behind it are
    // stored right there and moved to the end when the whole text is read.
    std::optional<size_t> compress;
    size_t i = 0;
    // Past the end this reads as NUL, which is no digit, colon or dot, so the checks below need no
    // bounds test.
    auto at = [&](size_t k) { return k < input.size() ? input[k] : '\0'; };
    if (at(i) == ':') {
        if (at(i + 1) != ':')
            return std::nullopt;
        i += 2;
        compress = ++piece;
    }
    while (i < input.size()) {
        if (piece == 8)
            return std::nullopt;
        if (at(i) == ':') {
            // Single separators are consumed behind their piece, so a colon here is the second of
            // a "::", and only one of those is allowed.
            if (compress)
                return std::nullopt;
            ++i;
            compress = ++piece;
            continue;
        }
        unsigned value = 0;
        size_t length = 0;
        // Stops after four digits. A fifth is then neither colon nor end and is refused below.
        while (length < 4 && is_hex_digit(at(i))) {
            value = value * 16 + hex_value(at(i));
            ++i;
            ++length;
        }
        if (at(i) == '.') {
            if (length == 0)
                return std::nullopt;
            // The digits just read as hexadecimal belong to a dotted IPv4 tail, so they are read
            // again as decimal.
            i -= length;
            // The tail takes two pieces, so at most six may come before it.
            if (piece > 6)
                return std::nullopt;
            int numbers_seen = 0;
            while (i < input.size()) {
                int ipv4_piece = -1;
                if (numbers_seen > 0) {
                    if (at(i) == '.' && numbers_seen < 4)
                        ++i;
                    else
                        return std::nullopt;
                }
                if (!is_ascii_digit(at(i)))
                    return std::nullopt;
                // Reads one number of the tail, from 0 to 255. A digit after a leading zero is
                // refused, so "01" fails here although ipv4_number accepts it.
                while (is_ascii_digit(at(i))) {
                    int number = at(i) - '0';
                    if (ipv4_piece == -1)
                        ipv4_piece = number;
                    else if (ipv4_piece == 0)
                        return std::nullopt;
                    else
                        ipv4_piece = ipv4_piece * 10 + number;
                    if (ipv4_piece > 255)
                        return std::nullopt;
                    ++i;
                }
                address[piece] = uint16_t(address[piece] * 0x100 + ipv4_piece);
                ++numbers_seen;
                if (numbers_seen == 2 || numbers_seen == 4)
                    ++piece;
            }
            if (numbers_seen != 4)
                return std::nullopt;
            break;
        }
        if (at(i) == ':') {
            ++i;
            // A single colon at the end, as in "1:", is refused, while "1::" goes on to the branch
            // for "::".
            if (i >= input.size())
                return std::nullopt;
        } else if (i < input.size()) {
            return std::nullopt;
        }
        address[piece++] = uint16_t(value);
    }
    // Moves the pieces behind "::" to the end and leaves zeros in the gap. For "1::2" the 2 sits
    // at index 2 with the gap's index also 2, so one swap puts it at index 7. Without "::" all
    // eight pieces have to be present.
    if (compress) {
        size_t swaps = piece - *compress;
        piece = 7;
        while (piece != 0 && swaps > 0) {
            std::swap(address[piece], address[*compress + swaps - 1]);
            --piece;
            --swaps;
        }
    } else if (piece != 8) {
        return std::nullopt;
    }
    return address;
}

std::string ipv6_text(std::array<uint16_t, 8> const& address)
{
    // The first longest run of two or more zero pieces is written "::".
    size_t best_start = 8, best_length = 1;
    for (size_t i = 0; i < 8;) {
        size_t j = i;
        while (j < 8 && address[j] == 0)
            ++j;
        // The length starts at 1, so a lone zero is never shortened, and a later run has to be
        // longer to win. A start of 8 means that there is no such run.
        if (j - i > best_length) {
            best_start = i;
            best_length = j - i;
        }
        i = j == i ? i + 1 : j;
    }
    static constexpr char HEX[] = "0123456789abcdef";
    std::string out = "[";
    bool ignore0 = false;
    for (size_t i = 0; i < 8; ++i) {
        if (ignore0 && address[i] == 0)
            continue;
        ignore0 = false;
        if (i == best_start) {
            // The piece before the run has already written its own colon, so one more completes
            // "::". Only at the start are both needed: 1, six zeros and 2 give "[1::2]".
            out += i == 0 ? "::" : ":";
            ignore0 = true;
            continue;
        }
        std::string piece;
        uint16_t value = address[i];
        // Runs at least once, so that a zero piece is written as "0".
        do {
            piece.insert(piece.begin(), HEX[value & 15]);
            value >>= 4;
        } while (value);
        out += piece;
        if (i != 7)
            out += ':';
    }
    return out + "]";
}

// Domain to ASCII: UTS #46, non-transitional, with the bidi and joiner
// checks and neither hyphen nor DNS length checks.
std::optional<std::string> domain_to_ascii(std::string const& domain)
{
    bool plain = std::all_of(domain.begin(), domain.end(), [](char c) { return (unsigned char)c < 0x80; });
    // Plain ASCII needs only lower case. Labels that start with "xn--" hold encoded text, which
    // has to be checked by ICU like any other international name.
    if (plain) {
        std::string lowered;
        for (char c : domain)
            lowered += lower(c);
        bool punycode = false;
        for (auto label : split_dots(lowered))
            punycode = punycode || label.starts_with("xn--");
        if (!punycode)
            return lowered;
    }
    UErrorCode status = U_ZERO_ERROR;
    static UIDNA* const idna = uidna_openUTS46(
        UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE, &status);
    // The status tells of a failed opening only in the call that tried it. Later calls recognise
    // it by the null pointer.
    if (!idna || U_FAILURE(status))
        return std::nullopt;
    std::string out(domain.size() * 4 + 64, '\0');
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    status = U_ZERO_ERROR;
    int32_t length = uidna_nameToASCII_UTF8(idna, domain.data(), int32_t(domain.size()), out.data(), int32_t(out.size()), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        // On overflow ICU returns the length it needs, so a second try with that size is enough.
        // The info is reset so that it describes the second run alone.
        out.assign(size_t(length), '\0');
        status = U_ZERO_ERROR;
        info = UIDNA_INFO_INITIALIZER;
        length = uidna_nameToASCII_UTF8(idna, domain.data(), int32_t(domain.size()), out.data(), int32_t(out.size()), &info, &status);
    }
    if (U_FAILURE(status))
        return std::nullopt;
    // ICU reports invalid names here and not in the status. Empty or overlong labels and misplaced
    // hyphens are tolerated, and any other error rejects the host.
    uint32_t const ignored = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG
        | UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
    if ((info.errors & ~ignored) != 0)
        return std::nullopt;
    out.resize(size_t(length));
    // Can happen when the name consists only of characters that the mapping removes, such as soft
    // hyphens.
    if (out.empty())
        return std::nullopt;
    return out;
}

bool is_forbidden_domain_byte(unsigned char c)
{
    if (c <= 0x20 || c == 0x7F)
        return true;
    // These would change the meaning of the address when it is written back and parsed again.
    return std::string_view("#%/:<>?@[\\]^|").find(char(c)) != std::string_view::npos;
}

std::optional<std::string> parse_host(std::string_view input)
{
    if (input.empty())
        return std::nullopt;
    if (input.front() == '[') {
        // A lone "[" fails here too, so the substring below has at least two bytes to strip.
        if (input.back() != ']')
            return std::nullopt;
        auto pieces = ipv6_pieces(input.substr(1, input.size() - 2));
        if (!pieces)
            return std::nullopt;
        return ipv6_text(*pieces);
    }
    // Decoding comes before the forbidden bytes are checked, because it can produce them: "a%2Fb"
    // becomes "a/b" and is refused.
    auto domain = utf8_lossy(percent_decode(input));
    auto ascii = domain_to_ascii(domain);
    if (!ascii)
        return std::nullopt;
    for (unsigned char c : *ascii)
        if (is_forbidden_domain_byte(c))
            return std::nullopt;
    if (ends_in_a_number(*ascii))
        return ipv4_host(*ascii);
    return ascii;
}

bool is_single_dot(std::string_view segment)
{
    return segment == "." || segment == "%2e" || segment == "%2E";
}

bool is_double_dot(std::string_view segment)
{
    // The escaped spellings are four or six bytes long, so two bytes can only match the plain
    // form.
    if (segment.size() == 2)
        return segment == "..";
    std::string lowered;
    for (char c : segment)
        lowered += lower(c);
    return lowered == ".%2e" || lowered == "%2e." || lowered == "%2e%2e";
}

// The path of a special URL: segments split at "/" and "\", dot segments
// resolved, never empty.
std::string parse_path(std::string_view input)
{
    // Each segment is written with its own slash, so the first one is dropped. Empty input still
    // yields one empty segment and so the path "/".
    if (!input.empty() && is_slash(input.front()))
        input.remove_prefix(1);
    std::vector<std::string> segments;
    while (true) {
        size_t end = 0;
        while (end < input.size() && !is_slash(input[end]))
            ++end;
        auto segment = input.substr(0, end);
        bool slash_follows = end < input.size();
        if (is_double_dot(segment)) {
            // Going above the root is ignored, so "/../x" becomes "/x".
            if (!segments.empty())
                segments.pop_back();
            // A dot segment at the end leaves an empty one behind, which keeps the closing slash:
            // "/a/b/.." becomes "/a/".
            if (!slash_follows)
                segments.emplace_back();
        } else if (is_single_dot(segment)) {
            if (!slash_follows)
                segments.emplace_back();
        } else {
            // Encoded after the dot tests, which look at the segment as it was given.
            segments.push_back(encoded(segment, PATH_SET));
        }
        if (!slash_follows)
            break;
        input.remove_prefix(end + 1);
    }
    std::string out;
    for (auto const& segment : segments)
        out += "/" + segment;
    return out;
}

}

std::string WebUrl::href() const
{
    std::string out = scheme + "://";
    if (has_credentials()) {
        out += username;
        if (!password.empty())
            out += ":" + password;
        out += "@";
    }
    out += host;
    if (!port.empty())
        out += ":" + port;
    // A query or fragment that is present carries its own "?" or "#", so even an empty one is kept
    // in the output.
    return out + path + query + fragment;
}

Result<WebUrl> parse_web_url(std::string_view text)
{
    auto failure = [] { return Error { WEB_URL_EXPECTED_TEXT }; };
    // The separator has to be there in full, so "http:/host" is refused.
    size_t separator = text.find("://");
    if (separator == std::string_view::npos)
        return failure();
    std::string scheme;
    for (char c : text.substr(0, separator))
        scheme += lower(c);
    // An exact match also proves that no blank, tab or newline comes before the separator.
    if (scheme != "http" && scheme != "https")
        return failure();

    // Leading and trailing C0 controls and spaces go, tabs and newlines
    // anywhere; the scheme already rules out anything leading.
    std::string input;
    for (char c : text)
        if (c != '\t' && c != '\n' && c != '\r')
            input += c;
    while (!input.empty() && (unsigned char)input.back() <= 0x20)
        input.pop_back();

    WebUrl url;
    url.scheme = scheme;
    std::string_view rest(input);
    rest.remove_prefix(separator + 1);
    while (!rest.empty() && is_slash(rest.front()))
        rest.remove_prefix(1);

    size_t authority_end = 0;
    while (authority_end < rest.size() && !is_slash(rest[authority_end]) && rest[authority_end] != '?' && rest[authority_end] != '#')
        ++authority_end;
    auto authority = rest.substr(0, authority_end);
    rest.remove_prefix(authority_end);

    // User info runs to the last "@"; earlier ones belong to it.
    size_t at = authority.rfind('@');
    if (at != std::string_view::npos) {
        auto userinfo = authority.substr(0, at);
        size_t colon = userinfo.find(':');
        // The first colon divides name and password, and later ones are escaped: "u:p:w@h" has the
        // name "u" and the password "p%3Aw".
        url.username = encoded(userinfo.substr(0, colon), USERINFO_SET);
        if (colon != std::string_view::npos)
            url.password = encoded(userinfo.substr(colon + 1), USERINFO_SET);
        authority.remove_prefix(at + 1);
        if (authority.empty())
            return failure();
    }

    // The port follows the last ":" outside brackets.
    size_t colon = std::string_view::npos;
    bool in_brackets = false;
    // Stops at the first colon outside brackets. In "[::1]:8080" that is index 5. A further colon,
    // as in "h:1:2", ends up among the port's digits and is refused there.
    for (size_t i = 0; i < authority.size(); ++i) {
        if (authority[i] == '[')
            in_brackets = true;
        else if (authority[i] == ']')
            in_brackets = false;
        else if (authority[i] == ':' && !in_brackets) {
            colon = i;
            break;
        }
    }
    auto host_text = authority.substr(0, colon);
    auto host = parse_host(host_text);
    if (!host)
        return failure();
    url.host = *host;
    if (colon != std::string_view::npos) {
        auto digits = authority.substr(colon + 1);
        if (!std::all_of(digits.begin(), digits.end(), is_ascii_digit))
            return failure();
        // A colon without digits is accepted and means no port.
        if (!digits.empty()) {
            uint64_t port = 0;
            for (char c : digits) {
                port = port * 10 + uint64_t(c - '0');
                // Checked at every digit, so a long run of digits cannot overflow the number.
                if (port > 65535)
                    return failure();
            }
            bool is_default = (scheme == "http" && port == 80) || (scheme == "https" && port == 443);
            if (!is_default)
                url.port = std::to_string(port);
        }
    }

    // The fragment is cut off before the query, because a "?" behind "#" belongs to the fragment:
    // "/a#b?c" has no query.
    size_t hash = rest.find('#');
    if (hash != std::string_view::npos) {
        url.fragment = "#" + encoded(rest.substr(hash + 1), FRAGMENT_SET);
        rest = rest.substr(0, hash);
    }
    size_t question = rest.find('?');
    if (question != std::string_view::npos) {
        url.query = "?" + encoded(rest.substr(question + 1), SPECIAL_QUERY_SET);
        rest = rest.substr(0, question);
    }
    url.path = parse_path(rest);
    return url;
}

}
