#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

struct evp_md_ctx_st;

namespace pavix {

// SHA-256 over bytes handed in pieces.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(Sha256 const&) = delete;
    Sha256& operator=(Sha256 const&) = delete;

    void update(std::string_view bytes);
    std::array<uint8_t, 32> finish();
    // The digest as 64 lower-case hexadecimal digits.
    std::string finish_hex();

private:
    evp_md_ctx_st* m_context;
};

std::string sha256_hex(std::string_view bytes);
std::string hex_lower(uint8_t const* bytes, size_t count);

}
