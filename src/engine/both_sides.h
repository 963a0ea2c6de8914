// Runs the work of a comparison's two sides, on two threads where that pays.
//
// The left side's work runs on the calling thread and the right side's on a
// thread of its own. An exception of either is passed on once both are done,
// the left side's first, so callers see what running them one after the
// other would have shown them.

#ifndef VARNOLT_ENGINE_BOTH_SIDES_H_
#define VARNOLT_ENGINE_BOTH_SIDES_H_

#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>

namespace udShingles {

// Below this many bytes on the two sides together, starting a thread costs
// more than it saves.
inline constexpr std::size_t kTwoThreadsWorthy = std::size_t{2} << 20;

// Whether the work on texts of these sizes is worth a second thread.
inline bool WorthTwoThreads(std::size_t left_bytes, std::size_t right_bytes) {
  return left_bytes + right_bytes >= kTwoThreadsWorthy && std::thread::hardware_concurrency() > 1;
}

// Runs left() and right(): at once when `two_threads` is set and a thread can
// be had, else one after the other.
template <typename Left, typename Right>
void RunBothSides(bool two_threads, Left&& left, Right&& right) {
  if (two_threads) {
    std::exception_ptr right_error;
    std::thread thread;
    try {
      thread = std::thread([&] {
        try {
          right();
        } catch (...) {
          right_error = std::current_exception();
        }
      });
    } catch (const std::system_error&) {
      two_threads = false;  // no thread to be had: the same work in turn
    }
    if (two_threads) {
      std::exception_ptr left_error;
      try {
        left();
      } catch (...) {
        left_error = std::current_exception();
      }
      thread.join();
      if (left_error) std::rethrow_exception(left_error);
      if (right_error) std::rethrow_exception(right_error);
      return;
    }
  }
  left();
  right();
}

}  // namespace udShingles

#endif  // VARNOLT_ENGINE_BOTH_SIDES_H_
