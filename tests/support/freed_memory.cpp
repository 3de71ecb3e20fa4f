/*
 * Routes the global new and delete through malloc and free, and between watch and stop searches
 * each block for the pattern just before it is freed.
 */
#include "freed_memory.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Fixed storage: the watch must not allocate, or it would watch itself.
char pattern[64];
std::size_t patternSize = 0;
std::atomic<bool> watching{false};
std::atomic<int> hits{0};

// The usable size can exceed what was asked for, so the search covers the slack too.
std::size_t blockSize(void* p) {
#ifdef _WIN32
  return _msize(p);
#else
  return malloc_usable_size(p);
#endif
}

bool contains(const char* block, std::size_t n) {
  if (n < patternSize) return false;
  // Written as a sum because n is unsigned; 10 bytes and a pattern of 4 give starts 0 to 6.
  for (std::size_t i = 0; i + patternSize <= n; ++i)
    if (block[i] == pattern[0] && std::memcmp(block + i, pattern, patternSize) == 0) return true;
  return false;
}

void release(void* p) noexcept {
  if (!p) return;
  // The search has to precede free, and a block counts once however often it holds the pattern.
  if (watching.load() && contains(static_cast<const char*>(p), blockSize(p))) ++hits;
  std::free(p);
}

void* acquire(std::size_t n) noexcept {
  // malloc(0) may return null, which operator new would take for exhausted memory.
  return std::malloc(n ? n : 1);
}

}  // namespace

namespace freedMemory {

void watch(std::string_view p) {
  patternSize = p.size() < sizeof pattern ? p.size() : sizeof pattern;
  std::memcpy(pattern, p.data(), patternSize);
  hits = 0;
  // Set last, so a thread that sees it true also sees the finished pattern and size.
  watching = true;
}

int stop() {
  watching = false;
  return hits.load();
}

}  // namespace freedMemory

// Every form, so that no block is taken from one allocator and given back to another.
void* operator new(std::size_t n) {
  if (void* p = acquire(n)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
  return operator new(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  return acquire(n);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  return acquire(n);
}
void operator delete(void* p) noexcept {
  release(p);
}
void operator delete[](void* p) noexcept {
  release(p);
}
void operator delete(void* p, std::size_t) noexcept {
  release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  release(p);
}
