// Test helper: runs a built program to its end, as a user would from a
// shell, but without one: the arguments reach it as they are (no quoting),
// standard input is empty, and standard output and error are captured whole.
// process_posix.cpp and process_win.cpp start the process; everything else
// is shared.

#ifndef VARNOLT_TESTS_SUPPORT_PROCESS_H_
#define VARNOLT_TESTS_SUPPORT_PROCESS_H_

#include <filesystem>
#include <string>
#include <vector>

namespace test_support {

struct ProcessResult {
  int exit_code;  // -1 when the process did not exit by itself (a signal)
  std::string out;
  std::string err;
};

// Runs `program` with `args`, both UTF-8 (wide on Windows, so any file name
// gets through). Throws std::runtime_error when it cannot be started.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args);

namespace detail {

// The platform's side: runs the program with standard output and error
// written to the two files and returns its exit code (-1 for a signal).
int RunToEnd(const std::string& program, const std::vector<std::string>& args,
             const std::filesystem::path& out, const std::filesystem::path& err);

}  // namespace detail
}  // namespace test_support

#endif  // VARNOLT_TESTS_SUPPORT_PROCESS_H_
