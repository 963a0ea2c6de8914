/*
 * Maps large buffers as private anonymous memory, and answers for arguments and terminal through
 * POSIX calls. Both madvise paths round inward to whole pages, so neighbouring bytes stay
 * untouched. Released pages remain mapped until FreePages unmaps them.
 */
#include "port/port.h"
#include "port/command_line.h"
#include "port/terminal.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include <cstdint>
#include <new>

namespace port {

void AdviseHugePages(void* buffer, std::size_t bytes) {
#if defined(MADV_HUGEPAGE)
  if (bytes < kHugePageWorthy) return;
  constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
  const auto begin = reinterpret_cast<std::uintptr_t>(buffer);
  // A 5 MiB buffer at address 1 MiB gives 2 to 6 MiB, so 4 MiB is advised.
  const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = (begin + bytes) & ~(kHugePage - 1);
  if (first < last) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)buffer;
  (void)bytes;
#endif
}

void* AllocatePages(std::size_t bytes) {
  void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) throw std::bad_alloc();
  AdviseHugePages(memory, bytes);
  return memory;
}

void FreePages(void* memory, std::size_t bytes) { munmap(memory, bytes); }

void ReleasePages(void* begin, std::size_t bytes) {
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(begin);
  const std::uintptr_t first = (start + page - 1) & ~(page - 1);
  const std::uintptr_t last = (start + bytes) & ~(page - 1);
  // Contents are lost at once, so partly covered pages, which may hold unread bytes, stay out.
  if (first < last) madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  // With argc 0 both ends are argv, giving an empty list.
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

bool StandardOutputShowsColour() {
  const char* term = std::getenv("TERM");
  // An unset TERM still counts as colour.
  return isatty(STDOUT_FILENO) == 1 && !(term != nullptr && std::string_view(term) == "dumb");
}

}  // namespace port
