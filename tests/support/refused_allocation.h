// A test program's non-throwing operator new that can be told to refuse the
// next request of one size, so that the reports of memory that cannot be had
// are raised; every other request is served as usual. It defines the
// program's operator new: one source file of a test program includes it.
#pragma once

#include <atomic>
#include <cstddef>
#include <new>

// The size of the next non-throwing request to refuse; 0 refuses none.
inline std::atomic<std::size_t> gRefusedAllocationSize{0};

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  std::size_t refused = size;
  if (size != 0 && gRefusedAllocationSize.compare_exchange_strong(refused, 0)) return nullptr;
  try {
    return ::operator new(size);
  } catch (...) {
    return nullptr;
  }
}
