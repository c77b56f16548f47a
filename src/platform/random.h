#pragma once
// Random bytes from the kernel's generator, for identifiers that must not be guessed.
#include <cstddef>

namespace platform {

// Fills size bytes with random bytes (getrandom: it waits only until the kernel's generator has
// been seeded once after boot). False, with bytes undefined, when the kernel gives none.
bool RandomBytes(void* bytes, std::size_t size);

} // namespace platform
