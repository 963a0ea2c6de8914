#include "cli/run.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <istream>
#include <iterator>
#include <new>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "cli/match_output.h"
#include "cli/report.h"
#include "engine/matches.h"
#include "engine/both_sides.h"
#include "text/cp1251.h"
#include "text/text_file.h"
#include "text/utf8.h"
#include "varnolt_release.h"

namespace cli {
namespace {

using udShingles::Text;

constexpr std::string_view kProgram = "varnolt-cli";

// The reasons given when memory runs out past loading, which gives its own.
constexpr std::string_view kNoMemoryToPrepare = "Not enough memory to prepare the text.";
constexpr std::string_view kNoMemoryToCompare = "Not enough memory to compare the texts.";

// A JSON string holding `text`. File names are bytes, not necessarily UTF-8:
// bytes that are not well-formed UTF-8 become U+FFFD so the line stays valid
// JSON.
std::string JsonString(std::string_view text) {
  std::string out = "\"";
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (const std::size_t length = utf8::SequenceLength(text, i); length > 0) {
      out.append(text, i, length);
      i += length;
      continue;
    } else {
      out += "\\ufffd";
    }
    ++i;
  }
  out += '"';
  return out;
}

void PrintJson(std::ostream& out, const std::string& left, const std::string& right,
               std::int32_t shingle_length, const udShingles::Matches& matches,
               bool passages) {
  const udShingles::Comparison& result = matches.left_in_right;
  out << "{\"left\":" << JsonString(left) << ",\"right\":" << JsonString(right)
      << ",\"percent\":" << result.percent << ",\"shingle_length\":" << shingle_length
      << ",\"left_shingles\":" << result.left_shingles << ",\"found\":" << result.found
      << MatchJsonMembers(matches, passages) << "}\n";
}

// One RIGHT's score: the percent alone, or with several RIGHTs beside the path.
void PrintScore(std::ostream& out, int percent, const std::string& path, bool batch) {
  out << percent;
  if (batch) out << '\t' << path;
  out << '\n';
}

// A file ready for the engine: its words' source, and what holds its text.
// A file that the HTML step leaves as it stands is split straight from its
// raw text; one that needs the step, and standard input, from a Text.
struct PreparedFile {
  textfile::RawText raw;
  Text text;
  bool split_raw = false;
  udShingles::LineBreaks line_breaks = udShingles::LineBreaks::kDeletePairs;

  udShingles::WordSource Words() const {
    return {split_raw ? raw.text() : std::string_view(text), line_breaks};
  }

  // Words() for the text's last use: each stretch is given back once split,
  // so a large file's bytes are never all held beside the words and windows.
  udShingles::WordSource WordsOnce() {
    udShingles::WordSource source = Words();
    if (split_raw) source.on_split = [this](std::string_view stretch) { raw.Release(stretch); };
    return source;
  }
};

// Loads files as Texts that have been through the HTML step, printing the
// failures. Standard input is read at its first use; naming it again gives
// the same text, as naming a file twice would.
class TextSource {
 public:
  TextSource(const Arguments& args, const udShingles::HtmlConverter& html, Streams streams)
      : args_(args), html_(html), streams_(streams) {}

  // The prepared text of `path`, or nothing after printing why not.
  std::optional<Text> Prepare(const std::string& path) {
    std::optional<Text> prepared = Guarded(path, streams_.err, [&] {
      Text text = Load(path, streams_.err);
      if (args_.options.drop_html) text = html_.HtmlToText(text);
      return text;
    });
    if (!prepared) failed_ = true;
    return prepared;
  }

  // The file `path` ready for the engine, or nothing after printing why not.
  std::optional<PreparedFile> PrepareFile(const std::string& path) {
    std::optional<PreparedFile> file = PrepareFile(path, streams_.err);
    if (!file) failed_ = true;
    return file;
  }

  // LEFT and the first RIGHT, ready for the engine: read and prepared at
  // once when they are large files. `right` is left empty when `left` fails.
  void PreparePair(const std::string& left_path, const std::string& right_path,
                   std::optional<PreparedFile>& left, std::optional<PreparedFile>& right) {
    if (!WorthTwoThreads(left_path, right_path)) {
      left = PrepareFile(left_path);
      if (left) right = PrepareFile(right_path);
      return;
    }
    // Each side's messages wait for both sides, to come out in order.
    std::ostringstream left_err, right_err;
    udShingles::RunBothSides(
        true, [&] { left = PrepareFile(left_path, left_err); },
        [&] { right = PrepareFile(right_path, right_err); });
    streams_.err << left_err.str();
    if (left) {
      streams_.err << right_err.str();
    } else {
      right.reset();
    }
    if (!left || !right) failed_ = true;
  }

  // The text of `path` as loaded, before the HTML step, or nothing after
  // printing why not.
  std::optional<Text> Loaded(const std::string& path) {
    std::optional<Text> text = Guarded(path, streams_.err, [&] { return Load(path, streams_.err); });
    if (!text) failed_ = true;
    return text;
  }

  void Fail(const std::string& path, std::string_view reason) {
    Report(path, reason, streams_.err);
    failed_ = true;
  }

  bool failed() const { return failed_; }

 private:
  static void Report(const std::string& path, std::string_view reason, std::ostream& err) {
    err << kProgram << ": " << path << ": " << reason << '\n';
  }

  // What `step` gives, or nothing after printing on `err` why it failed.
  template <typename Step>
  auto Guarded(const std::string& path, std::ostream& err, Step step)
      -> std::optional<decltype(step())> {
    try {
      return step();
    } catch (const textfile::FileError& error) {
      Report(path, error.reason(), err);
    } catch (const std::bad_alloc&) {
      Report(path, kNoMemoryToPrepare, err);
    } catch (const std::exception& error) {
      Report(path, error.what(), err);
    }
    return std::nullopt;
  }

  // The file `path` ready for the engine, or nothing after printing why not
  // on `err`, which the note on a file read as UTF-8 goes to as well.
  std::optional<PreparedFile> PrepareFile(const std::string& path, std::ostream& err) {
    return Guarded(path, err, [&] {
      PreparedFile file;
      if (path == kStandardInput) {
        file.text = Load(path, err);
        if (args_.options.drop_html) file.text = html_.HtmlToText(file.text);
        return file;
      }
      file.raw = textfile::LoadRaw(path, args_.encoding);
      Note(path, file.raw.evidence(), err);
      if (!args_.options.drop_html) {
        file.split_raw = true;
        file.line_breaks = udShingles::LineBreaks::kDeleteAll;
      } else if (html_.IsPlainText(file.raw.text())) {
        // The step would only turn its line breaks into spaces.
        file.split_raw = true;
        file.line_breaks = udShingles::LineBreaks::kSeparate;
      } else {
        file.text = html_.HtmlToText(textfile::NormalizeLineBreaks(file.raw.text()));
        file.raw = {};
      }
      return file;
    });
  }

  // Two files, not standard input, large enough for a thread each.
  static bool WorthTwoThreads(const std::string& left_path, const std::string& right_path) {
    if (left_path == kStandardInput || right_path == kStandardInput) return false;
    std::error_code error;
    const auto size_of = [&error](const std::string& path) {
      const auto size = std::filesystem::file_size(path, error);
      return error ? std::uintmax_t{0} : size;
    };
    return udShingles::WorthTwoThreads(size_of(left_path), size_of(right_path));
  }

  Text Load(const std::string& path, std::ostream& err) {
    if (path != kStandardInput) return Noted(path, textfile::LoadDecoded(path, args_.encoding), err);
    if (!standard_input_) {
      standard_input_ = Noted(path, textfile::Decode(ReadStandardInput(), args_.encoding), err);
    }
    return *standard_input_;
  }

  // Standard input is a stream by design, so unlike a file it may be a pipe
  // or a terminal; it is read to its end.
  std::string ReadStandardInput() {
    const std::string path(kStandardInput);
    constexpr char kTooLarge[] = "Standard input is too large to hold in memory.";
    try {
      std::string bytes{std::istreambuf_iterator<char>(streams_.in),
                        std::istreambuf_iterator<char>()};
      if (!streams_.in.bad()) return bytes;
    } catch (const std::bad_alloc&) {
      throw textfile::FileError(path, kTooLarge);
    } catch (const std::length_error&) {
      throw textfile::FileError(path, kTooLarge);
    } catch (const std::exception&) {
      // A closed or unreadable descriptor raises an error in the standard
      // library's words, which mean nothing to the user.
    }
    throw textfile::FileError(path, "Cannot read standard input.");
  }

  // A file read as UTF-8 although parts of it are not says so, since those
  // parts became '?' and the user may have meant another encoding.
  static void Note(const std::string& path, const textfile::Utf8Evidence& evidence,
                   std::ostream& err) {
    if (evidence.IsUtf8() && evidence.malformed > 0) {
      err << kProgram << ": " << path << ": read as UTF-8; " << evidence.malformed
          << (evidence.malformed == 1 ? " malformed sequence" : " malformed sequences")
          << " read as '?'\n";
    }
  }

  static Text Noted(const std::string& path, textfile::Decoded decoded, std::ostream& err) {
    Note(path, decoded.evidence, err);
    return std::move(decoded.text);
  }

  const Arguments& args_;
  const udShingles::HtmlConverter& html_;
  Streams streams_;
  std::optional<Text> standard_input_;
  bool failed_ = false;
};

// The HTML step is done while loading, so the engine must not repeat it.
udShingles::CompareOptions EngineOptions(const Arguments& args) {
  udShingles::CompareOptions options = args.options;
  options.drop_html = false;
  return options;
}

void Compare(const Arguments& args, TextSource& source, std::ostream& out) {
  std::optional<PreparedFile> left, right;
  source.PreparePair(args.files.front(), args.files[1], left, right);
  if (!left) return;
  const udShingles::CompareOptions options = EngineOptions(args);
  const bool batch = args.files.size() > 2;
  for (std::size_t i = 1; i < args.files.size(); ++i) {
    const std::string& path = args.files[i];
    if (i > 1) right = source.PrepareFile(path);
    if (!right) continue;
    udShingles::Comparison result;
    try {
      // LEFT is split again for every RIGHT after the first.
      const udShingles::WordSource left_words = batch ? left->Words() : left->WordsOnce();
      result = udShingles::CompareSourcesInDetail(left_words, right->WordsOnce(), options);
    } catch (const std::bad_alloc&) {
      source.Fail(path, kNoMemoryToCompare);
      continue;
    }
    PrintScore(out, result.percent, path, batch);
  }
}

// --json, --show matches and --report need where the texts agree, so they
// take the engine's longer road, which does the HTML step itself to keep
// positions in the sources.
bool NeedsMatches(const Arguments& args) {
  return args.json || !args.report.empty() || args.action == Action::kShowMatches;
}

void PrintMarkedPair(std::ostream& out, const std::string& left_path, const Text& left,
                     const std::string& right_path, const Text& right,
                     const udShingles::Matches& matches, Marking marking) {
  out << "==> " << left_path << " <==\n";
  PrintMarked(out, left, matches.left_passages, marking);
  out << "\n==> " << right_path << " <==\n";
  PrintMarked(out, right, matches.right_passages, marking);
}

// Input files are never written, so the report may not be one of them.
bool NamesAnInput(const Arguments& args) {
  for (const std::string& input : args.files) {
    std::error_code error;
    if (input != kStandardInput &&
        std::filesystem::equivalent(textfile::NativePath(input),
                                    textfile::NativePath(args.report), error)) {
      return true;
    }
  }
  return false;
}

// The report goes only to a regular file, new or old: opening a named pipe to
// write would wait for a reader, and a device is no place for a page.
void WriteReportFile(const Report& report, const std::string& path, TextSource& source) {
  std::error_code error;
  const auto status = std::filesystem::status(textfile::NativePath(path), error);
  if (std::filesystem::exists(status)) {
    if (const char* reason = textfile::NotRegularReason(status.type())) {
      source.Fail(path, reason);
      return;
    }
  }
  std::ofstream file(textfile::NativePath(path), std::ios::binary | std::ios::trunc);
  if (file) {
    WriteReport(file, report);
    file.close();
  }
  if (!file) source.Fail(path, "Cannot write the report.");
}

class MatchComparer {
 public:
  MatchComparer(const Arguments& args, const udShingles::HtmlConverter& html, TextSource& source,
                Streams streams)
      : args_(args), html_(args.options.drop_html ? &html : nullptr), source_(source),
        streams_(streams) {}

  void Run() {
    if (!args_.report.empty() && NamesAnInput(args_)) {
      source_.Fail(args_.report, "The report would overwrite a file being compared.");
      return;
    }
    report_.left_path = args_.files.front();
    report_.shingle_length = args_.options.shingle_length;
    std::optional<Text> left = source_.Loaded(report_.left_path);
    if (!left) return;
    report_.left = std::move(*left);
    for (std::size_t i = 1; i < args_.files.size() && !left_failed_; ++i) {
      CompareTo(args_.files[i]);
    }
    if (!args_.report.empty() && !report_.comparisons.empty()) {
      WriteReportFile(report_, args_.report, source_);
    }
  }

 private:
  void CompareTo(const std::string& path) {
    std::optional<Text> right = source_.Loaded(path);
    if (!right) return;
    udShingles::Matches matches;
    try {
      matches = udShingles::FindMatches(report_.left, *right, args_.options, html_);
    } catch (const std::bad_alloc&) {
      source_.Fail(path, kNoMemoryToCompare);
      return;
    } catch (const std::exception& error) {
      FailHtml(path, error.what());
      return;
    }
    Print(path, *right, matches);
    if (!args_.report.empty()) {
      report_.comparisons.push_back({path, std::move(*right), std::move(matches)});
    }
  }

  // The engine failed, most likely in the HTML step of one of the two texts;
  // if of the left, every comparison would fail the same way.
  void FailHtml(const std::string& path, std::string_view reason) {
    if (html_ == nullptr) {
      source_.Fail(path, reason);
      return;
    }
    try {
      html_->HtmlToText(report_.left);
    } catch (const std::exception& error) {
      source_.Fail(report_.left_path, error.what());
      left_failed_ = true;
      return;
    }
    source_.Fail(path, reason);
  }

  void Print(const std::string& path, const Text& right, const udShingles::Matches& matches) {
    std::ostream& out = streams_.out;
    if (args_.json) {
      PrintJson(out, report_.left_path, path, args_.options.shingle_length, matches,
                args_.matches);
    } else if (args_.action == Action::kShowMatches) {
      if (printed_pair_) out << '\n';
      printed_pair_ = true;
      PrintMarkedPair(out, report_.left_path, report_.left, path, right, matches,
                      streams_.colour ? Marking::kColour : Marking::kBrackets);
    } else {
      PrintScore(out, matches.left_in_right.percent, path, args_.files.size() > 2);
    }
  }

  const Arguments& args_;
  const udShingles::HtmlConverter* html_;
  TextSource& source_;
  Streams streams_;
  Report report_;
  bool left_failed_ = false;
  bool printed_pair_ = false;
};

void ShowWords(const Text& text, const udShingles::CompareOptions& options, std::ostream& out) {
  const udShingles::WordList words = udShingles::PrepareWords(text, options, nullptr);
  for (const Text& word : words.items()) out << cp1251::ToUtf8(word) << '\n';
}

// Loading makes every line break CR LF, so printing them as LF loses nothing
// and gives the shell's kind of text.
void ShowText(const Text& text, std::ostream& out) {
  const std::string utf8 = cp1251::ToUtf8(text);
  std::size_t start = 0;
  while (start < utf8.size()) {
    std::size_t end = utf8.find("\r\n", start);
    if (end == std::string::npos) end = utf8.size();
    out.write(utf8.data() + start, static_cast<std::streamsize>(end - start)) << '\n';
    start = end + 2;
  }
}

void Show(const Arguments& args, TextSource& source, std::ostream& out) {
  const udShingles::CompareOptions options = EngineOptions(args);
  bool first = true;
  for (const std::string& path : args.files) {
    const std::optional<Text> text = source.Prepare(path);
    if (!text) continue;
    if (!first) out << '\n';
    first = false;
    try {
      if (args.action == Action::kShowWords) {
        ShowWords(*text, options, out);
      } else {
        ShowText(*text, out);
      }
    } catch (const std::bad_alloc&) {
      source.Fail(path, kNoMemoryToPrepare);
    }
  }
}

}  // namespace

int Run(const Arguments& args, const udShingles::HtmlConverter& html, Streams streams) {
  TextSource source(args, html, streams);
  if (NeedsMatches(args)) {
    MatchComparer(args, html, source, streams).Run();
  } else if (args.action == Action::kCompare) {
    Compare(args, source, streams.out);
  } else {
    Show(args, source, streams.out);
  }
  if (!streams.out.flush()) {
    streams.err << kProgram << ": cannot write the output\n";
    return kExitFailure;
  }
  return source.failed() ? kExitFailure : kExitSuccess;
}

namespace {

int ParseAndRun(std::span<const std::string> args, const udShingles::HtmlConverter& html,
                Streams streams) {
  Arguments parsed;
  try {
    parsed = ParseArguments(args);
  } catch (const UsageError& error) {
    streams.err << kProgram << ": " << error.what() << "\n\n" << kUsage;
    return kExitUsage;
  }
  switch (parsed.action) {
    case Action::kHelp:
      streams.out << kUsage;
      return kExitSuccess;
    case Action::kVersion:
      streams.out << kProgram << ' ' << VARNOLT_VERSION << '\n';
      return kExitSuccess;
    default:
      return Run(parsed, html, streams);
  }
}

}  // namespace

int Main(std::span<const std::string> args, const udShingles::HtmlConverter& html,
         Streams streams) {
  // Run reports running out of memory file by file; this catches the rest.
  try {
    return ParseAndRun(args, html, streams);
  } catch (const std::bad_alloc&) {
    streams.err << kProgram << ": not enough memory\n";
    return kExitFailure;
  }
}

}  // namespace cli
