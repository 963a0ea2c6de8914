// The command line of varnolt-cli: what the user asked for, parsed from the
// program's arguments, and the usage text that explains it.
//
// Parsing is pure: it reads the argument strings only and reports every
// mistake as a UsageError whose what() says what was wrong.

#ifndef VARNOLT_CLI_ARGUMENTS_H_
#define VARNOLT_CLI_ARGUMENTS_H_

#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/udShingles.h"
#include "text/text_file.h"

namespace cli {

// The file name that stands for standard input.
inline constexpr std::string_view kStandardInput = "-";

// The usage text printed by --help and after a usage error.
extern const std::string_view kUsage;

class UsageError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

enum class Action {
  kCompare,    // print the score of LEFT against every RIGHT
  kShowWords,  // print the words the engine compares, file by file
  kShowText,   // print each file's text after the HTML step
  kShowMatches,  // print LEFT and each RIGHT with the passages they share marked
  kHelp,
  kVersion,
};

struct Arguments {
  Action action = Action::kCompare;
  udShingles::CompareOptions options;
  textfile::Encoding encoding = textfile::Encoding::kAuto;
  bool json = false;
  // With json: where the passages lie, in both texts.
  bool matches = false;
  // The HTML page to write of the comparisons, or empty for none.
  std::string report;
  // LEFT first, then every RIGHT in the order given.
  std::vector<std::string> files;
};

// Parses the arguments that follow the program name. Options and files may
// come in any order; "--" ends the options. Throws UsageError.
Arguments ParseArguments(std::span<const std::string> args);

}  // namespace cli

#endif  // VARNOLT_CLI_ARGUMENTS_H_
