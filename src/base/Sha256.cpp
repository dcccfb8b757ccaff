/*
 * Computes SHA-256 through OpenSSL's EVP interface and writes bytes as lower-case hexadecimal. The
 * constructor starts the hash, update may run as often as needed, and finish closes it, so one
 * object serves one message.
 */
#include "Sha256.h"

#include <openssl/evp.h>

namespace pavix {

Sha256::Sha256()
    : m_context(EVP_MD_CTX_new())
{
    EVP_DigestInit_ex(m_context, EVP_sha256(), nullptr);
}

Sha256::~Sha256()
{
    EVP_MD_CTX_free(m_context);
}

void Sha256::update(std::string_view bytes)
{
    EVP_DigestUpdate(m_context, bytes.data(), bytes.size());
}

std::array<uint8_t, 32> Sha256::finish()
{
    std::array<uint8_t, 32> digest {};
    unsigned length = 0;
    EVP_DigestFinal_ex(m_context, digest.data(), &length);
    return digest;
}

std::string Sha256::finish_hex()
{
    auto digest = finish();
    return hex_lower(digest.data(), digest.size());
}

std::string sha256_hex(std::string_view bytes)
{
    Sha256 hash;
    hash.update(bytes);
    return hash.finish_hex();
}

std::string hex_lower(uint8_t const* bytes, size_t count)
{
    static char const digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(count * 2);
    for (size_t i = 0; i < count; ++i) {
        // High half first: byte 0x2F gives '2' (0x2F >> 4) and then 'f' (0x2F & 15).
        out.push_back(digits[bytes[i] >> 4]);
        out.push_back(digits[bytes[i] & 15]);
    }
    return out;
}

}
