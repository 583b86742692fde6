/*
 * Draws random bytes in blocks of 64 and turns them into digits until the token has its full
 * length.
 */
#include "Platform/WebKit/DevTools/RandomToken.h"

#include <openssl/rand.h>

#include <stdexcept>

namespace webpage {

std::string randomToken(TokenDigits digits) {
    constexpr char hex[] = "0123456789abcdef";
    std::string token;
    unsigned char bytes[64];
    while (token.size() < 39) {
        if (RAND_bytes(bytes, sizeof bytes) != 1)
            throw std::runtime_error("the system's random generator failed");
        for (unsigned char byte : bytes) {
            if (digits == TokenDigits::hex) {
                // One byte gives two digits, so 16 bytes fill the 32.
                token += hex[byte >> 4];
                token += hex[byte & 15];
                if (token.size() == 32)
                    return token;
            } else if (byte < 250) {
                // 250 values, 25 of each digit: every digit as likely.
                if (token.empty())
                    token += '1';
                // 249 gives '9'; 250 to 255 are skipped, as they would favour 0 to 5. Should too
                // many be skipped, the outer loop draws another block.
                token += static_cast<char>('0' + byte % 10);
                if (token.size() == 39)
                    return token;
            }
        }
    }
    return token;
}

}  // namespace webpage
