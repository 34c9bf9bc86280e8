// How much address space the process could still map: a probe that allocates nothing, for
// the places that must know before they allocate.
#pragma once

#include <cstddef>

namespace velquorin {

// True when `bytes` of address space could be mapped now (nothing stays mapped). Allocates
// nothing, so it works when nothing more can be allocated.
bool address_space_available(std::size_t bytes) noexcept;

}  // namespace velquorin
