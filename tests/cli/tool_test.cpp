// The built varnolt-cli run as users run it, on files written for each test:
// the worked examples, file encodings, output formats, errors and exit codes.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "text/cp1251.h"

namespace {

// Writes input files to a scratch directory, runs the built tool through the shell and compares
// its exit status, standard output and standard error. Tool joins the quoted arguments into one
// command line, sends both outputs to files in the same directory and reads them back into a
// Result. Each run overwrites those two files, so they are read before Tool returns. Files must be
// written before the run that names them. Expected percentages follow from one rule: W words give
// W - L shingles, since the last word is in none.
struct Result {
  int status;
  std::string out;
  std::string err;
};

// Nothing is special to the shell inside single quotes except the quote itself, so that one closes
// the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string ShellQuoted(const std::string& arg) {
  std::string quoted = "'";
  for (char c : arg) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// A file that cannot be opened reads as an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ToolTest : public testing::Test {
 protected:
  // Runs the tool on `args` with standard input as `input` says (a shell
  // redirection), after the shell commands in `setup`.
  Result Tool(const std::vector<std::string>& args, const std::string& input = "</dev/null",
              const std::string& setup = "") {
    // A tool that blocks is killed, so the test fails instead of hanging.
    std::string command = setup + "exec timeout 60 " + ShellQuoted(VARNOLT_CLI);
    for (const std::string& arg : args) command += ' ' + ShellQuoted(arg);
    // The redirection in `input` must stay unquoted, or the shell would pass it to the tool as an
    // argument. The same holds for the commands in `setup`.
    command += ' ' + input + " >" + ShellQuoted(dir_.Path("stdout")) + " 2>" +
               ShellQuoted(dir_.Path("stderr"));
    const int status = std::system(command.c_str());
    // std::system returns a wait status, from which WEXITSTATUS takes the exit code. Since exec
    // replaces the shell, that code is the one from timeout, which hands on the tool's own or
    // gives 124 when the time is up.
    EXPECT_TRUE(WIFEXITED(status)) << command;
    return {WEXITSTATUS(status), ReadFile(dir_.Path("stdout")), ReadFile(dir_.Path("stderr"))};
  }

  // Writes a text given in UTF-8 as a Windows-1251 file.
  std::string WriteCp1251(const std::string& name, const std::string& utf8) {
    return dir_.Write(name, cp1251::FromUtf8(utf8));
  }

  test_support::ScratchDir dir_;
};

// Eight words each, differing in the fourth and the last. With -L 3 there are 5 shingles, of which
// the first and the fifth are common: 2/5 = 40. With -L 2 there are 6, of which 4 are common: 66.
// The last word is in no shingle, so its difference has no effect.
const char kMotherLeft[] = "Мама мыла раму утром, а папа читал газету.";
const char kMotherRight[] = "Мама мыла раму вечером, а папа читал книгу.";

TEST_F(ToolTest, WorkedExamples) {
  // The score is LEFT's share found in RIGHT, so swapping the files changes it. Seven words have
  // two shingles of the default length 5 and six words have one: the longer text finds 1 of 2, the
  // shorter 1 of 1.
  const struct {
    const char* left;
    const char* right;
    std::vector<std::string> options;
    const char* percent;
  } cases[] = {
      {kMotherLeft, kMotherRight, {"--no-html", "-L", "3"}, "40\n"},
      {kMotherLeft, kMotherRight, {"--no-html", "-L", "2"}, "66\n"},
      {kMotherLeft, kMotherRight, {"--no-html", "-L", "3", "--stop-words"}, "40\n"},
      {"a b c d e f g", "a b c d e f", {"--no-html"}, "50\n"},
      {"a b c d e f", "a b c d e f g", {"--no-html"}, "100\n"},
      {"a b c d e f g", "c d e f g h i", {"--no-html"}, "0\n"},
      {"A b, c; D e F g", "a b c d e f g", {"--no-html"}, "100\n"},
      // A line break joins the words around it, also when the file has LF only.
      {"конец\nначало x", "конецначало y", {"--no-html", "-L", "1"}, "100\n"},
      {"конец\r\n\r\nначало x", "конецначало y", {"--no-html", "-L", "1"}, "100\n"},
      {"конец.\nначало x", "конецначало y", {"--no-html", "-L", "1"}, "0\n"},
      // ї splits Київ into ки and в.
      {"Київ", "ки y", {"--no-html", "-L", "1"}, "100\n"},
      // The Latin c is no stop word; the Cyrillic с is.
      {"c лесу с полем", "c лесу полем", {"--no-html", "-L", "3", "--stop-words"}, "100\n"},
      {"c лесу с полем", "лесу полем z", {"--no-html", "-L", "1", "--stop-words"}, "50\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.options;
    args.push_back(WriteCp1251("left", c.left));
    args.push_back(WriteCp1251("right", c.right));
    const Result result = Tool(args);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, c.percent) << c.left << " | " << c.right;
  }
}

TEST_F(ToolTest, UnicodeFilesReadAsTheSameText) {
  const std::string text = "Съешь же ещё этих мягких французских булок, да выпей чаю.\n";
  const std::string cp1251 = WriteCp1251("cp1251", text);
  std::u16string utf16 = u"\uFEFF";
  utf16 += u"Съешь же ещё этих мягких французских булок, да выпей чаю.\n";
  std::string utf16le;
  // Writes each unit low byte first, which is what little-endian means: С, U+0421, becomes the
  // bytes 21 04. The byte order mark at the front comes out as FF FE.
  for (char16_t unit : utf16) {
    utf16le += static_cast<char>(unit & 0xFF);
    utf16le += static_cast<char>(unit >> 8);
  }
  const struct {
    const char* name;
    std::string bytes;
  } files[] = {
      {"utf8", text},
      {"utf8-bom", "\xEF\xBB\xBF" + text},
      {"utf16le", utf16le},
  };
  for (const auto& file : files) {
    const std::string path = dir_.Write(file.name, file.bytes);
    // Both orders are tried because each direction has its own percentage.
    EXPECT_EQ(Tool({"--no-html", "-L", "3", path, cp1251}).out, "100\n") << file.name;
    EXPECT_EQ(Tool({"--no-html", "-L", "3", cp1251, path}).out, "100\n") << file.name;
  }
  const std::string utf8 = dir_.Path("utf8");
  // This uses the file that the loop wrote. Read as Windows-1251, each Cyrillic letter of UTF-8
  // turns into two characters, so no shingle matches.
  EXPECT_EQ(Tool({"--no-html", "--encoding", "cp1251", utf8, cp1251}).out, "0\n");
}

TEST_F(ToolTest, DamagedUtf8IsReadAsUtf8AndSaysSo) {
  const std::string text = "Съешь же ещё этих мягких французских булок, да выпей чаю";
  const std::string clean = WriteCp1251("clean", text);
  // The last word is in no shingle, so the cut costs nothing.
  const std::string cut = dir_.Write("cut", text.substr(0, text.size() - 1));
  const Result result = Tool({"--no-html", "-L", "3", cut, clean});
  // Damage is a note on standard error and not a failure: the comparison runs and the status stays
  // 0.
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "100\n");
  EXPECT_EQ(result.err, "varnolt-cli: " + cut + ": read as UTF-8; 1 malformed sequence read as '?'\n");
  // Files that need no guess say nothing.
  EXPECT_EQ(Tool({"--no-html", clean, dir_.Write("utf8", text)}).err, "");
}

TEST_F(ToolTest, OnlyRegularFilesAreReadOrWrittenAndStandardInputMayBeAPipe) {
  const std::string file = WriteCp1251("file", kMotherLeft);
  const std::string fifo = dir_.Path("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Neither path may be opened and read like a file: a pipe without a writer blocks, and /dev/zero
  // never ends.
  const struct {
    std::string path;
    const char* reason;
  } refused[] = {
      {fifo, "It is a named pipe, not a regular file."},
      {"/dev/zero", "It is a device, not a regular file."},
  };
  for (const auto& c : refused) {
    const Result result = Tool({"--no-html", file, c.path});
    EXPECT_EQ(result.status, 1) << c.path;
    EXPECT_EQ(result.err, "varnolt-cli: " + c.path + ": " + c.reason + "\n");
  }
  // Opening a named pipe to write a report into would wait for a reader.
  const Result report = Tool({"--no-html", "--report", fifo, file, file});
  EXPECT_EQ(report.status, 1);
  EXPECT_EQ(report.err, "varnolt-cli: " + fifo + ": It is a named pipe, not a regular file.\n");
  // The redirection is empty here because one would take the place of the pipe from printf. The
  // '%s' keeps printf from reading the text as a format and adds no line feed.
  const Result piped = Tool({"--no-html", "-L", "3", "-", file}, "",
                            "printf '%s' " + ShellQuoted(cp1251::FromUtf8(kMotherRight)) + " | ");
  EXPECT_EQ(piped.out, "40\n") << piped.err;
}

TEST_F(ToolTest, StandardInputThatCannotBeRead) {
  const std::string file = WriteCp1251("file", kMotherLeft);
  // "<&-" starts the tool with standard input closed. "</" gives it the root directory, which
  // opens but cannot be read, so the failure comes only at the first read.
  for (const std::string input : {"<&-", "</"}) {
    const Result result = Tool({file, "-"}, input);
    EXPECT_EQ(result.status, 1) << input;
    EXPECT_EQ(result.out, "") << input;
    EXPECT_EQ(result.err, "varnolt-cli: -: Cannot read standard input.\n") << input;
  }
}

TEST_F(ToolTest, RunningOutOfMemoryIsAnErrorNotACrash) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#else
  // Two copies of 20 MB of short words load within 120 MB of address space
  // (the libraries take some 35 MB of it); comparing them needs about 200 MB.
  std::string words;
  // The numbers repeat after 5000 to keep the words short, which gives about 3.5 million of them.
  // It is the number of words, more than the bytes, that makes the comparison cost memory.
  for (int i = 0; words.size() < 20'000'000; ++i) {
    words += 'w';
    words += std::to_string(i % 5000);
    words += ' ';
  }
  const std::string file = dir_.Write("big", words);
  // Runs once without and once with the HTML step, as memory may run out in either and the message
  // must be the same.
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{"--no-html"}, std::vector<std::string>{}}) {
    std::vector<std::string> args = options;
    args.insert(args.end(), {file, file});
    // The limit is in kilobytes. It is set in the shell before exec, so the tool inherits it.
    const Result result = Tool(args, "</dev/null", "ulimit -v 120000; ");
    EXPECT_EQ(result.status, 1) << testing::PrintToString(options) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "varnolt-cli: " + file + ": Not enough memory to compare the texts.\n");
  }
#endif
}

TEST_F(ToolTest, BatchPrintsOneLinePerRightAndGoesOnAfterAFailure) {
  const std::string left = WriteCp1251("left", kMotherLeft);
  const std::string same = WriteCp1251("same", kMotherLeft);
  const std::string other = WriteCp1251("other", kMotherRight);
  const std::string missing = dir_.Path("missing");
  // The last RIGHT is the scratch directory itself, which exists but is no file. Both failures are
  // reported in order, and the good results keep theirs.
  const Result result = Tool({"--no-html", "-L", "3", left, other, missing, same, dir_.Path("")});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "40\t" + other + "\n100\t" + same + "\n");
  // Only the start of each message is compared, as the rest may hold the system's own wording.
  EXPECT_TRUE(result.err.starts_with("varnolt-cli: " + missing + ": ")) << result.err;
  EXPECT_NE(result.err.find("\nvarnolt-cli: " + dir_.Path("") + ": "), std::string::npos)
      << result.err;
}

TEST_F(ToolTest, UnreadableFileFailsWithItsName) {
  const std::string left = WriteCp1251("left", kMotherLeft);
  const std::string missing = dir_.Path("missing");
  const Result result = Tool({"--no-html", left, missing});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(result.err.starts_with("varnolt-cli: " + missing + ": ")) << result.err;
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
}

TEST_F(ToolTest, JsonGivesTheFiguresAndEscapesPaths) {
  const std::string left = WriteCp1251("left", kMotherLeft);
  // The file name holds a quote, a backslash and a tab, which JSON must escape, and Cyrillic
  // letters, which stay as UTF-8.
  const std::string right = WriteCp1251("r\"i\\ght\tпуть", kMotherRight);
  const std::string escaped_right = dir_.Path("r\\\"i\\\\ght\\u0009путь");
  const Result result = Tool({"--json", "--no-html", "-L", "3", left, right, left});
  EXPECT_EQ(result.status, 0) << result.err;
  // The resemblance counts common shingles over the union: 2 / (5 + 5 - 2) = 0.25, lower than the
  // 40 percent of either direction. A batch prints one object per line, not an array.
  EXPECT_EQ(result.out,
            "{\"left\":\"" + left + "\",\"right\":\"" + escaped_right +
                "\",\"percent\":40,\"shingle_length\":3,\"left_shingles\":5,\"found\":2,"
                "\"right_shingles\":5,\"right_found\":2,\"right_percent\":40,"
                "\"resemblance\":0.2500}\n"
                "{\"left\":\"" + left + "\",\"right\":\"" + left +
                "\",\"percent\":100,\"shingle_length\":3,\"left_shingles\":5,\"found\":5,"
                "\"right_shingles\":5,\"right_found\":5,\"right_percent\":100,"
                "\"resemblance\":1.0000}\n");
}

TEST_F(ToolTest, ShingleLengthsBelowOneFindEveryWindow) {
  const std::string left = WriteCp1251("left", "a b c d e f g");
  const std::string right = WriteCp1251("right", "x");
  // Length 0 gives 7 - 0 = 7 windows, all empty and therefore all found.
  EXPECT_EQ(Tool({"--no-html", "-L", "0", left, right}).out, "100\n");
  // N = 7 + 2^31 windows, none of them formed.
  const Result result = Tool({"--json", "--no-html", "-L", "-2147483648", left, right});
  EXPECT_EQ(result.status, 0) << result.err;
  // The counts are 7 + 2147483648 and 1 + 2147483648. Both are beyond a signed 32-bit integer, so
  // a narrower count would show here as a wrong or negative number.
  const std::string figures =
      "\"percent\":100,\"shingle_length\":-2147483648,"
      "\"left_shingles\":2147483655,\"found\":2147483655,\"right_shingles\":2147483649,"
      "\"right_found\":2147483649,\"right_percent\":100,\"resemblance\":1.0000}\n";
  EXPECT_TRUE(result.out.ends_with(figures)) << result.out;
}

TEST_F(ToolTest, ShowWordsListsEachFilesComparedWords) {
  const std::string left = WriteCp1251("left", kMotherLeft);
  const std::string right = WriteCp1251("right", "Київ, в лесу");
  const Result result = Tool({"--show", "words", "--no-html", "--stop-words", left, right});
  EXPECT_EQ(result.status, 0) << result.err;
  // The word а stays with --stop-words, which is why that option leaves the worked example at 40.
  // Both в are dropped, the word itself and the piece split from Київ.
  EXPECT_EQ(result.out, "мам\nмыл\nрам\nутр\nа\nпап\nчит\nгаз\n\nки\nлес\n");
  // Showing words works with one file. Repeated words are listed each time, in the order of the
  // text.
  EXPECT_EQ(Tool({"--show", "words", "--no-html", right}).out, "ки\nв\nв\nлес\n");

  // Hyphen, apostrophe and plus split words, while digits and the underscore belong to them. Ё
  // becomes ё and not е, and --no-truncate keeps the endings that are cut above.
  const std::string mixed = WriteCp1251("mixed", "e-mail don't A+B 2010г. snake_case Ёлка");
  EXPECT_EQ(Tool({"--show", "words", "--no-html", "--no-truncate", mixed, mixed}).out,
            "e\nmail\ndon\nt\na\nb\n2010г\nsnake_case\nёлка\n\n"
            "e\nmail\ndon\nt\na\nb\n2010г\nsnake_case\nёлка\n");
}

TEST_F(ToolTest, UsageErrorsExitTwoWithTheUsage) {
  const std::string file = WriteCp1251("file", kMotherLeft);
  // The cases are no files, one file where a comparison needs two, a length that is not a number
  // and an unknown option. Status 2 sets these apart from status 1, a failure while reading or
  // comparing.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {file}, {"-L", "abc", file, file}, {"--bogus", file, file}}) {
    const Result result = Tool(args);
    EXPECT_EQ(result.status, 2) << testing::PrintToString(args);
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(result.err.starts_with("varnolt-cli: ")) << result.err;
    EXPECT_NE(result.err.find("Usage: varnolt-cli [options] LEFT RIGHT [RIGHT...]"),
              std::string::npos);
  }
}

TEST_F(ToolTest, HelpAndVersion) {
  const Result help = Tool({"--help"});
  EXPECT_EQ(help.status, 0);
  // Help that was asked for goes to standard output with status 0, unlike the usage text after an
  // error.
  EXPECT_TRUE(help.out.starts_with("Usage: varnolt-cli")) << help.out;
  const Result version = Tool({"--version"});
  EXPECT_EQ(version.status, 0);
  // Only the name is compared, so a new version number does not break the test.
  EXPECT_TRUE(version.out.starts_with("varnolt-cli ")) << version.out;
}

}  // namespace
