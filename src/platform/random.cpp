/*
 * Fills a buffer by calling getrandom until nothing is left to fill.
 */
#include "platform/random.h"

#include <cerrno>

#include <sys/random.h>

namespace platform {

bool RandomBytes(void* bytes, std::size_t size)
{
    auto* at = static_cast<unsigned char*>(bytes);
    while (size > 0)
    {
        const ssize_t got = getrandom(at, size, 0);
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        // A short read, say 256 of 300 bytes, leaves 44 for the next pass.
        at += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

} // namespace platform
