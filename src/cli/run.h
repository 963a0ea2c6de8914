// One invocation of varnolt-cli: parses the arguments, loads the files, runs
// the engine and prints the results. The executable's main() only hands over
// its arguments and standard streams, so tests can run the whole tool in
// process with streams of their own and a converter of their choice.
//
// Files are read whole and decoded to Windows-1251 Texts by textfile::Load;
// everything printed is UTF-8. Input files are never written.

#ifndef VARNOLT_CLI_RUN_H_
#define VARNOLT_CLI_RUN_H_

#include <iosfwd>
#include <span>
#include <string>

#include "cli/arguments.h"
#include "engine/udShingles.h"

namespace cli {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;  // a file could not be read or converted
inline constexpr int kExitUsage = 2;

struct Streams {
  std::istream& in;  // read, once at most, for the file name "-"
  std::ostream& out;
  std::ostream& err;
  // Whether `out` is a terminal that shows colour and the user has not
  // turned colour off; --show matches marks passages in colour then.
  bool colour = false;
};

// Runs what `args` asks for and returns the exit status. A file that fails,
// also for want of memory, prints "varnolt-cli: PATH: REASON" on `err`; the
// other files are still handled. A file read as UTF-8 in spite of malformed
// sequences says so on `err` and counts as read. `html` does the HTML step
// unless --no-html is given.
int Run(const Arguments& args, const udShingles::HtmlConverter& html, Streams streams);

// ParseArguments and Run together, with --help, --version and usage errors
// (the message and the usage on `err`, status 2) handled, and running out of
// memory anywhere reported (status 1).
int Main(std::span<const std::string> args, const udShingles::HtmlConverter& html,
         Streams streams);

}  // namespace cli

#endif  // VARNOLT_CLI_RUN_H_
