/*
 * Gives each run its own pair of capture files, lets the platform's RunToEnd fill them, then reads
 * them back and deletes them.
 */
#include "support/process.h"

#include <atomic>
#include <fstream>
#include <iterator>
#include <random>

namespace test_support {
namespace {

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A fresh name in the temporary folder for one run's captured output.
std::filesystem::path CapturePrefix() {
  // The random seed keeps test processes that run at once apart, and the atomic counter keeps the
  // runs within one apart, even across threads.
  static std::atomic<unsigned> runs{0};
  static const unsigned seed = std::random_device()();
  return std::filesystem::temp_directory_path() /
         ("varnolt-run-" + std::to_string(seed) + "-" + std::to_string(runs++));
}

}  // namespace

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args) {
  const std::filesystem::path prefix = CapturePrefix();
  std::filesystem::path out = prefix, err = prefix;
  out += ".out";
  err += ".err";
  // Braced initializers are evaluated left to right, so the process has ended before either file
  // is read.
  ProcessResult result{detail::RunToEnd(program, args, out, err), ReadAll(out), ReadAll(err)};
  std::error_code ignored;
  std::filesystem::remove(out, ignored);
  std::filesystem::remove(err, ignored);
  return result;
}

}  // namespace test_support
