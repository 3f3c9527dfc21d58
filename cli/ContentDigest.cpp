/*
 * Hashes bytes with OpenSSL's one-shot digest call and spells the result as lowercase hexadecimal,
 * and tests whether a text has that 64-digit form.
 */
#include "cli/ContentDigest.h"

#include <openssl/evp.h>

std::string sha256Hex(std::string_view bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr) != 1 || size != 32)
        return {};
    static constexpr char hex[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * size);
    for (unsigned int k = 0; k < size; ++k) {
        // High half first: the byte 0x0a becomes "0a".
        text += hex[digest[k] >> 4];
        text += hex[digest[k] & 0x0f];
    }
    return text;
}

bool isSha256Hex(std::string_view text)
{
    return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}
