#pragma once

#include <base/Result.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace pavix::net {

inline constexpr uint64_t IMAGE_SIZE_LIMIT = 10485760;

// What the one image client is built from.
struct ImageClientSettings {
    // The certificate authorities to trust, read once when the client is
    // built; empty: the system's store.
    std::string ca_file;
};

// Downloads one remote image for the markdown preview and returns it as a
// "data:" URL. Blocking: call it on a pool thread. The first call that gets
// past the address checks builds the process's one image client from
// `settings`; later calls reuse it, or fail with its build error.
Result<std::string> fetch_image_as_data_url(std::string_view address, ImageClientSettings const& settings);

// The content type as the fetch compares it: the header's value before any
// ";", trimmed and in ASCII lower case; empty for bytes other than tab and
// visible ASCII.
std::string normalised_content_type(std::string_view header_value);

}
