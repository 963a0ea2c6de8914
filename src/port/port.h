// The platform underneath the engine and the HTML adapter, as leveldb's port
// does it: memory for large buffers straight from the system, the huge-page
// hint for them, and the prefetch of a cache line. port_posix.cpp and
// port_win.cpp are the two implementations; CMake builds the one that fits.
//
// Large buffers ask for huge pages so that the system zeroes them in few
// large steps instead of one small page at a time, and random probes of them
// miss the address cache less. Page faults are costly on virtual machines in
// particular.
//
// A buffer that is read once from start to end can be given back while it is
// read, so that it never holds the whole of its pages at once.
//
// Every function here is thread-safe.

#ifndef VARNOLT_PORT_PORT_H_
#define VARNOLT_PORT_PORT_H_

#include <cstddef>

#if defined(_MSC_VER) && (defined(_M_X64) || defined(_M_IX86))
#include <xmmintrin.h>
#endif

namespace port {

// Buffers from this size on are worth huge pages and pages of their own;
// below it, finding a free huge page can cost more than the small pages it
// saves.
inline constexpr std::size_t kHugePageWorthy = std::size_t{4} << 20;

// Asks for huge pages under the whole huge pages inside [buffer, buffer +
// bytes) when the buffer is at least kHugePageWorthy. Only a hint; where the
// system offers no such hint it does nothing.
void AdviseHugePages(void* buffer, std::size_t bytes);

// Reserves room for `count` elements in `buffer` (a string or a vector) and
// gives the huge-page hint for that room, for a large buffer about to be
// filled page by page.
template <typename Buffer>
void ReserveInHugePages(Buffer& buffer, std::size_t count) {
  buffer.reserve(count);
  AdviseHugePages(buffer.data(), buffer.capacity() * sizeof(*buffer.data()));
}

// Returns `bytes` of zeroed, writable memory in pages of its own, straight
// from the system, with the huge-page hint given. Throws std::bad_alloc when
// the system has none. Release it with FreePages(memory, bytes).
void* AllocatePages(std::size_t bytes);
void FreePages(void* memory, std::size_t bytes);

// Gives the system back the whole pages inside [begin, begin + bytes) of
// memory from AllocatePages, whose contents are no longer needed: they must
// not be read again, though FreePages still takes the whole allocation.
void ReleasePages(void* begin, std::size_t bytes);

// Asks the processor to bring the cache line at `address` closer, for a read
// that follows shortly.
inline void Prefetch(const void* address) {
#if defined(__GNUC__) && defined(__x86_64__)
  // GCC 12 drops __builtin_prefetch in the engine's probing loop as dead code.
  asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(address)));
#elif defined(__GNUC__)
  __builtin_prefetch(address);
#elif defined(_MSC_VER) && (defined(_M_X64) || defined(_M_IX86))
  _mm_prefetch(static_cast<const char*>(address), _MM_HINT_T0);
#else
  (void)address;
#endif
}

}  // namespace port

#endif  // VARNOLT_PORT_PORT_H_
