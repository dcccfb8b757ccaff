#pragma once

// The contact service: whether it takes messages, and one signed message
// posted to it. The signing label is a setting and never leaves this module
// except as the key of the signature.

#include <base/Result.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace pavix::host {
class Settings;
}

namespace pavix::online {

inline constexpr char const* SIGNING_LABEL_SETTING = "contact.signing-label";
inline constexpr char const* SIGNING_LABEL_MISSING_TEXT = "Contact signing label is not configured.";
inline constexpr uint64_t CONTACT_ACCESS_LIMIT = 16384;

// 1 for each code point below U+0080, 2 for every other.
size_t half_width_count(std::string_view text);
// The reply-address rule on a trimmed address (bytes, White_Space, "@", ".").
bool is_valid_reply_email(std::string_view address);

// The compact JSON that is signed and posted, keys in byte order.
std::string contact_message_body(std::string_view message, std::string_view reply_email);

struct ContactSignature {
    std::string timestamp;
    std::string nonce;
    std::string signature;
};

// The three proof headers for `body` at `nanoseconds` since 1970 from
// process `pid`, keyed with the SHA-256 digest of `label`.
ContactSignature sign_contact_body(std::string_view body, std::string_view label, unsigned __int128 nanoseconds, pid_t pid);

Result<bool> check_contact_access(host::Settings const& settings);
// Trims and checks both texts before anything is signed or sent.
Result<void> send_contact_message(host::Settings const& settings, std::string_view message, std::string_view reply_email);

}
