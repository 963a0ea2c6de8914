/*
 * Turns the argument list into an Arguments value in one pass. ParseArguments takes each argument
 * from an ArgumentReader, splits off an attached value, and hands values to a small parser for
 * their kind, which throws UsageError on bad input. Rules that involve several options, and the
 * number of files, are checked only after the loop, because options and files may come in any
 * order. When an option with a value is repeated, the last one wins.
 */
#include "cli/arguments.h"

#include <charconv>
#include <cstdint>
#include <optional>

namespace cli {

// The options described here are matched by name in ParseArguments, so a change to one needs the
// same change in the other.
const std::string_view kUsage =
    "Usage: varnolt-cli [options] LEFT RIGHT [RIGHT...]\n"
    "       varnolt-cli --show words|text [options] FILE [FILE...]\n"
    "       varnolt-cli --show matches [options] LEFT RIGHT [RIGHT...]\n"
    "Prints how much of LEFT, in percent of its word shingles, is found in each RIGHT.\n"
    "A file named - is standard input.\n"
    "\n"
    "  -L, --shingle-length N   words per shingle (default 5)\n"
    "      --stop-words         drop the stop words (default: keep them)\n"
    "      --no-truncate        do not cut words to stems (default: cut)\n"
    "      --no-html            do not strip HTML markup (default: strip)\n"
    "      --encoding E         how to read the files: auto (default), cp1251 (also\n"
    "                           windows-1251) or utf-8, in any case\n"
    "      --show words         instead of the score, print the words the engine compares\n"
    "                           (after the HTML step and the chosen filters): for each file\n"
    "                           in order (LEFT first) its words one per line in UTF-8, the\n"
    "                           files separated by an empty line\n"
    "      --show text          likewise, each file's text after the HTML step\n"
    "      --show matches       for each RIGHT, print LEFT and RIGHT as loaded (HTML as its\n"
    "                           source), each under a line \"==> PATH <==\", with the\n"
    "                           passages they share marked: in colour on a terminal unless\n"
    "                           NO_COLOR is set, else between [[ and ]]\n"
    "      --json               one JSON object per line and comparison: {\"left\", \"right\",\n"
    "                           \"percent\", \"shingle_length\", \"left_shingles\", \"found\",\n"
    "                           \"right_shingles\", \"right_found\", \"right_percent\",\n"
    "                           \"resemblance\"}: right_* is RIGHT in LEFT by the same rule,\n"
    "                           resemblance the share of distinct shingles the two have in\n"
    "                           common (0 to 1)\n"
    "      --matches            with --json, also \"left_passages\" and \"right_passages\":\n"
    "                           [[start, end, other_start, other_end], ...], each passage's\n"
    "                           characters [start, end) in its file as loaded (Windows-1251\n"
    "                           characters, CR LF line breaks; in HTML, its source) and\n"
    "                           those of its counterpart in the other file\n"
    "      --report FILE        also write FILE, an HTML page with the figures and the two\n"
    "                           texts side by side, the shared passages marked; with several\n"
    "                           RIGHTs, a list of them by percent, each opening its view\n"
    "  -h, --help               print this help\n"
    "      --version            print the version\n"
    "\n"
    "With one RIGHT the percent alone is printed; with several, PERCENT<TAB>PATH per RIGHT.\n"
    "Exit status: 0 on success, 1 when a file cannot be read or converted or the report\n"
    "cannot be written, 2 on a usage error.\n";

namespace {

std::int32_t ParseShingleLength(std::string_view text) {
  // std::from_chars accepts a minus sign but no plus, so a leading plus is taken off first: "+5"
  // gives 5. A lone "+" is kept and then fails to convert.
  if (text.size() > 1 && text.front() == '+') text.remove_prefix(1);
  std::int32_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // The `stop` test refuses trailing characters, as in "5x", where the conversion itself succeeds
  // with 5. Zero and negative numbers pass: only the 32-bit range is checked here.
  if (text.empty() || error != std::errc() || stop != end) {
    throw UsageError("invalid shingle length '" + std::string(text) +
                     "': expected an integer from -2147483648 to 2147483647");
  }
  return value;
}

// Changes A to Z only and does not depend on the locale; other bytes stay as they are.
std::string AsciiLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

textfile::Encoding ParseEncoding(std::string_view text) {
  const std::string name = AsciiLower(text);
  if (name == "auto") return textfile::Encoding::kAuto;
  if (name == "cp1251" || name == "windows-1251") return textfile::Encoding::kCp1251;
  if (name == "utf-8") return textfile::Encoding::kUtf8;
  throw UsageError("invalid encoding '" + std::string(text) +
                   "': expected auto, cp1251, windows-1251 or utf-8");
}

// Unlike the encoding names, these values must match in case: "Words" is refused.
Action ParseShow(std::string_view text) {
  if (text == "words") return Action::kShowWords;
  if (text == "text") return Action::kShowText;
  if (text == "matches") return Action::kShowMatches;
  throw UsageError("invalid --show value '" + std::string(text) +
                   "': expected words, text or matches");
}

// Standard output carries the scores, so the page needs a file of its own.
std::string ParseReportFile(std::string_view path) {
  // An empty Arguments::report means that no report was asked for, so "--report=" must fail here
  // or it would be silently ignored.
  if (path.empty() || path == kStandardInput) {
    throw UsageError("--report needs the name of the file to write");
  }
  return std::string(path);
}

// Runs once the whole list is read, so "--matches --json" and "--json --matches" are judged alike.
void CheckCombination(const Arguments& args, bool show_asked) {
  if (show_asked && args.json) throw UsageError("--json cannot be combined with --show");
  if (args.matches && !args.json) throw UsageError("--matches needs --json");
  const bool compares = args.action == Action::kCompare || args.action == Action::kShowMatches;
  if (!args.report.empty() && !compares) {
    throw UsageError("--report cannot be combined with --show words or --show text");
  }
}

// A lone "-" is too short to be an option and counts as a file, standard input. An empty argument
// is a file name too.
bool IsOption(std::string_view arg) { return arg.size() > 1 && arg.front() == '-'; }

// Walks the argument list, handing out option values that are attached
// ("--name=value", "-LN") or stand in the next argument.
class ArgumentReader {
 public:
  // Keeps a view of the arguments, not a copy, and the values handed out are views into the same
  // strings, so these must outlive the reader and its results.
  explicit ArgumentReader(std::span<const std::string> args) : args_(args) {}

  bool Done() const { return next_ >= args_.size(); }
  // REQUIRES: Done() is false; there is no range check.
  std::string_view Next() { return args_[next_++]; }

  std::string_view Value(std::string_view option, std::optional<std::string_view> attached) {
    // An attached value counts even when it is empty, so "--encoding=" does not swallow the next
    // argument.
    if (attached) return *attached;
    if (Done()) throw UsageError("option " + std::string(option) + " needs a value");
    // Taken whatever it looks like: in "-L -5" the value is -5, not another option.
    return Next();
  }

 private:
  std::span<const std::string> args_;
  std::size_t next_ = 0;
};

}  // namespace

Arguments ParseArguments(std::span<const std::string> args) {
  Arguments result;
  bool show_asked = false;
  bool options_ended = false;
  ArgumentReader reader(args);
  while (!reader.Done()) {
    const std::string_view arg = reader.Next();
    // After "--" everything is a file, so a file named "-L" can be given. The reader's view is
    // copied into a string of the result's own.
    if (options_ended || !IsOption(arg)) {
      result.files.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    std::string_view name = arg;
    std::optional<std::string_view> attached;
    if (arg.starts_with("--")) {
      // Only the first equals sign splits, so "--report=a=b.html" names the file "a=b.html".
      if (const std::size_t equals = arg.find('='); equals != std::string_view::npos) {
        name = arg.substr(0, equals);
        attached = arg.substr(equals + 1);
      }
    } else if (arg.size() > 2) {
      // A short option's value follows its letter directly: "-L7" gives "-L" and "7". In "-L=7"
      // the value is "=7", which is refused as a number.
      name = arg.substr(0, 2);
      attached = arg.substr(2);
    }

    if (name == "-L" || name == "--shingle-length") {
      result.options.shingle_length = ParseShingleLength(reader.Value(name, attached));
    } else if (name == "--encoding") {
      result.encoding = ParseEncoding(reader.Value(name, attached));
    } else if (name == "--show") {
      result.action = ParseShow(reader.Value(name, attached));
      show_asked = true;
    } else if (name == "--report") {
      // The order of the branches matters here. The options that take a value are dealt with
      // above, so a long option with an attached value that gets past them, such as "--json=1", is
      // refused before the plain switches below can accept its name.
      result.report = ParseReportFile(reader.Value(name, attached));
    } else if (attached && name.starts_with("--")) {
      throw UsageError("option " + std::string(name) + " takes no value");
    } else if (name == "--stop-words") {
      result.options.drop_stop_words = true;
    } else if (name == "--no-truncate") {
      result.options.truncate_words = false;
    } else if (name == "--no-html") {
      result.options.drop_html = false;
    } else if (name == "--json") {
      result.json = true;
    } else if (name == "--matches") {
      result.matches = true;
    } else if (arg == "-h" || arg == "--help") {
      // Help and version compare the whole argument, so "-hx" is unknown. They return at once,
      // skipping the checks after the loop and whatever follows: "--help --bogus" prints the help,
      // while "--bogus --help" is an error.
      result.action = Action::kHelp;
      return result;
    } else if (arg == "--version") {
      result.action = Action::kVersion;
      return result;
    } else {
      throw UsageError("unknown option " + std::string(arg));
    }
  }
  CheckCombination(result, show_asked);
  // Showing words or text works file by file, so one file is enough; comparing and showing matches
  // need a pair.
  if (show_asked && result.action != Action::kShowMatches) {
    if (result.files.empty()) throw UsageError("expected at least one FILE");
  } else if (result.files.size() < 2) {
    throw UsageError("expected LEFT and at least one RIGHT");
  }
  return result;
}

}  // namespace cli
