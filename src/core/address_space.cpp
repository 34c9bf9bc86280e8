// The address-space probe: reserves a mapping without access and gives it back at once.
#include "core/address_space.hpp"

#include <sys/mman.h>

namespace velquorin {

bool address_space_available(std::size_t bytes) noexcept {
  void* probe =
      ::mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (probe == MAP_FAILED) return false;
  ::munmap(probe, bytes);
  return true;
}

}  // namespace velquorin
