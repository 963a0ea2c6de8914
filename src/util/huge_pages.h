// A memory hint shared by the engine and the HTML adapter: large buffers that
// are about to be filled ask for huge pages, so that the system zeroes them in
// few large steps instead of one small page at a time, and random probes of
// them miss the address cache less. Page faults are costly on virtual
// machines in particular.

#ifndef VARNOLT_UTIL_HUGE_PAGES_H_
#define VARNOLT_UTIL_HUGE_PAGES_H_

#include <cstddef>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace util {

// Buffers from this size on are worth huge pages; below it, finding a free
// huge page can cost more than the small pages it saves.
inline constexpr std::size_t kHugePageWorthy = std::size_t{4} << 20;

// Asks for huge pages under the whole huge pages inside [buffer, buffer +
// bytes) when the buffer is large enough. Only a hint; elsewhere than on
// Linux it does nothing.
inline void AdviseHugePages(void* buffer, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (bytes < kHugePageWorthy) return;
  constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
  const auto begin = reinterpret_cast<std::uintptr_t>(buffer);
  const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = (begin + bytes) & ~(kHugePage - 1);
  if (first < last) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)buffer;
  (void)bytes;
#endif
}

}  // namespace util

#endif  // VARNOLT_UTIL_HUGE_PAGES_H_
