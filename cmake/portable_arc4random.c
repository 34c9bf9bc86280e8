/* arc4random for the portable program: libstdc++'s static std::random_device refers to it, and
   the C library's own copy carries a symbol version (2.36) newer than anything else it needs. */
#include <stdint.h>
#include <sys/random.h>

/* A uniformly random 32-bit value from the kernel's generator; blocks until it is seeded. */
uint32_t arc4random(void) {
  uint32_t value;
  while (getrandom(&value, sizeof value, 0) != (ssize_t)sizeof value) {
    /* Interrupted by a signal, or a short read: ask again. */
  }
  return value;
}
