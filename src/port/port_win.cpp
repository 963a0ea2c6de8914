#include "port/port.h"

#include <windows.h>

#include <new>

namespace port {

// Large pages on Windows need a privilege that ordinary users lack, and they
// are fixed in memory; the system's ordinary pages are what the program asks for.
void AdviseHugePages(void*, std::size_t) {}

void* AllocatePages(std::size_t bytes) {
  void* memory = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}

void FreePages(void* memory, std::size_t) { VirtualFree(memory, 0, MEM_RELEASE); }

}  // namespace port
