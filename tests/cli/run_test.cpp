// The tool run in process, with a converter that records its calls and fails
// on demand, and standard input from a string.

#include "cli/run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "text/cp1251.h"

namespace cli {
namespace {

// Drops the characters '<' and '>' and fails on a text holding "<bad>".
class FakeHtml : public udShingles::HtmlConverter {
 public:
  // The call is counted before the text is checked, so a conversion that throws counts too. The
  // angle brackets go but what is between them stays: "<p>" becomes "p".
  udShingles::Text HtmlToText(const udShingles::Text& html) const override {
    ++calls;
    if (html.find("<bad>") != std::string::npos) throw std::runtime_error("Broken markup");
    udShingles::Text text;
    for (char c : html) {
      if (c != '<' && c != '>') text += c;
    }
    return text;
  }
  // Mutable because HtmlToText is const in the interface.
  mutable int calls = 0;
};

// A path as a JSON string holds it: Windows paths have backslashes to escape.
std::string JsonPath(const std::string& path) {
  std::string escaped;
  for (char c : path) {
    if (c == '\\') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

struct Result {
  int status;
  std::string out;
  std::string err;
};

class RunTest : public testing::Test {
 protected:
  // Each call gets new streams, so output never carries over from one run to the next. The
  // converter belongs to the fixture, so its count of calls adds up over all runs of a test.
  Result Invoke(std::vector<std::string> args, const std::string& input = "",
                bool colour = false) {
    std::istringstream in(input);
    std::ostringstream out, err;
    const int status = Main(args, html_, {in, out, err, colour});
    return {status, out.str(), err.str()};
  }

  test_support::ScratchDir dir_;
  FakeHtml html_;
};

TEST_F(RunTest, HtmlStepRunsOnceForEachFile) {
  // Without the angle brackets both files read "ab c d e f g", hence 100. The converter is called
  // once for LEFT and once for each of the three RIGHTs, even though they are the same file: 1 + 3
  // = 4.
  const std::string left = dir_.Write("l", "a<b c d e f g");
  const std::string right = dir_.Write("r", "a<b c d e f> g");
  const Result result = Invoke({left, right, right, right});
  EXPECT_EQ(result.status, kExitSuccess) << result.err;
  EXPECT_EQ(html_.calls, 4);
  EXPECT_EQ(result.out, "100\t" + right + "\n100\t" + right + "\n100\t" + right + "\n");
}

TEST_F(RunTest, NoHtmlLeavesTheConverterAlone) {
  const std::string file = dir_.Write("f", "<bad> a b c d e f");
  // A single RIGHT prints the bare percentage; with several, each line also has a tab and the
  // path.
  EXPECT_EQ(Invoke({"--no-html", file, file}).out, "100\n");
  EXPECT_EQ(html_.calls, 0);
}

TEST_F(RunTest, HtmlErrorNamesTheFileAndTheBatchGoesOn) {
  const std::string good = dir_.Write("good", "a b c d e f g");
  const std::string bad = dir_.Write("bad", "<bad> a b c d e f g");
  // One failed RIGHT makes the exit status a failure, but the line for the good one is still
  // printed.
  const Result result = Invoke({good, bad, good});
  EXPECT_EQ(result.status, kExitFailure);
  EXPECT_EQ(result.out, "100\t" + good + "\n");
  EXPECT_EQ(result.err, "varnolt-cli: " + bad + ": Broken markup\n");
}

// A large file's bytes are given back as they are split, but LEFT is split
// again for each RIGHT of a batch, so it must be kept whole until the last.
TEST_F(RunTest, LargeLeftIsComparedWithEveryRightOfABatch) {
  std::string words;
  // The text grows past 6 * 2^20 = 6291456 bytes.
  for (int i = 0; words.size() < (std::size_t{6} << 20); ++i) {
    words += 'w';
    words += std::to_string(i);
    words += ' ';
  }
  const std::string left = dir_.Write("l", words);
  const std::string right = dir_.Write("r", words);
  EXPECT_EQ(Invoke({"--no-html", left, right}).out, "100\n");
  // With two RIGHTs the second comparison needs LEFT's bytes again after the first has split them.
  EXPECT_EQ(Invoke({"--no-html", left, right, right}).out,
            "100\t" + right + "\n100\t" + right + "\n");
}

TEST_F(RunTest, FailingLeftComparesNothing) {
  const std::string good = dir_.Write("good", "a b c d e f g");
  const std::string bad = dir_.Write("bad", "<bad>");
  // Two RIGHTs are given to show that LEFT's error appears once and not once for each comparison.
  const Result result = Invoke({bad, good, good});
  EXPECT_EQ(result.status, kExitFailure);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "varnolt-cli: " + bad + ": Broken markup\n");
}

TEST_F(RunTest, StandardInputIsReadOnceAndDecoded) {
  // Both sides name standard input, which can be consumed only once. A second read would find it
  // empty and leave nothing to match the first side.
  EXPECT_EQ(Invoke({"--no-html", "-", "-"}, "a b c d e f g").out, "100\n");
  const std::string right = dir_.Write("r", cp1251::FromUtf8("мама мыла раму утром рано"));
  const Result result = Invoke({"--no-html", "-", right}, "Мама мыла раму утром рано\n");
  EXPECT_EQ(result.out, "100\n") << result.err;
}

TEST_F(RunTest, ShowWordsPrintsEachFilesWordsInUtf8) {
  const std::string left = dir_.Write("l", "Мама мыла раму");  // UTF-8
  // Київ, the Latin c and the Cyrillic с in Windows-1251; в and с are stop words.
  const std::string right = dir_.Write("r", "\xCA\xE8\xBF\xE2 c \xF1");
  const Result result = Invoke({"--show", "words", "--stop-words", "--no-html", left, right});
  // An empty line parts the two lists. ї splits Київ into ки and в, and в then goes as a stop
  // word, as does the Cyrillic с; the Latin c stays. Longer words are cut, so мама is listed as
  // мам.
  EXPECT_EQ(result.out, "мам\nмыл\nрам\n\nки\nc\n") << result.err;
}

TEST_F(RunTest, ShowTextPrintsTheTextAfterTheHtmlStep) {
  const std::string left = dir_.Write("l", "<p>Привет\r\nмир</p>\n");
  const std::string right = dir_.Write("r", "x\ry");
  const Result result = Invoke({"--show", "text", left, right});
  // CR LF and a lone CR both print as one line feed. A text without a final line break gets one,
  // and a text that has one gets no second. The empty line between them parts the files.
  EXPECT_EQ(result.out, "pПривет\nмир/p\n\nx\ny\n") << result.err;
}

// Offsets count the characters of the text as loaded: a UTF-8 file's letters
// are one each, and its line feed became CR LF.
TEST_F(RunTest, JsonGivesBothDirectionsAndWithMatchesThePassages) {
  const std::string left = dir_.Write("l", "a b c d e f");
  const std::string right = dir_.Write("r", "x a b c d e y");
  const std::string mother = dir_.Write("m", "Мама мыла раму.\r\nПапа читал");
  const std::string father = dir_.Write("f", "Папа мыла раму.\nПапа читал газету");
  // A text of W words has W - L shingles, as the last word is in none. With -L 2 the mother file
  // has 5 - 2 = 3 and the father file 6 - 2 = 4; two are common, so the percentages are 2/3 = 66,
  // cut and not rounded, and 2/4 = 50. The resemblance is 2 / (3 + 4 - 2) = 0.4.
  const struct {
    std::vector<std::string> args;
    std::string figures;
  } cases[] = {
      {{"-L", "3", left, right},
       "\"percent\":100,\"shingle_length\":3,\"left_shingles\":3,\"found\":3,"
       "\"right_shingles\":4,\"right_found\":3,\"right_percent\":75,\"resemblance\":0.7500}"},
      {{"-L", "3", "--matches", left, right},
       "\"percent\":100,\"shingle_length\":3,\"left_shingles\":3,\"found\":3,"
       "\"right_shingles\":4,\"right_found\":3,\"right_percent\":75,\"resemblance\":0.7500,"
       "\"left_passages\":[[0,9,2,7]],\"right_passages\":[[2,11,0,5]]}"},
      {{"-L", "2", "--matches", mother, father},
       "\"percent\":66,\"shingle_length\":2,\"left_shingles\":3,\"found\":2,"
       "\"right_shingles\":4,\"right_found\":2,\"right_percent\":50,\"resemblance\":0.4000,"
       "\"left_passages\":[[5,21,5,14]],\"right_passages\":[[5,21,5,14]]}"},
      {{"--matches", left, dir_.Write("none", "z y x w v u")},
       "\"percent\":0,\"shingle_length\":5,\"left_shingles\":1,\"found\":0,"
       "\"right_shingles\":1,\"right_found\":0,\"right_percent\":0,\"resemblance\":0.0000,"
       "\"left_passages\":[],\"right_passages\":[]}"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"--json", "--no-html"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Result result = Invoke(args);
    EXPECT_EQ(result.status, kExitSuccess) << result.err;
    // The two files are the last arguments of each case, whatever options come before them, so
    // their paths are taken from the end.
    const std::string start = "{\"left\":\"" + JsonPath(c.args[c.args.size() - 2]) +
                              "\",\"right\":\"" + JsonPath(c.args.back()) + "\",";
    EXPECT_EQ(result.out, start + c.figures + "\n") << testing::PrintToString(c.args);
  }
}

TEST_F(RunTest, ShowMatchesMarksBothTextsOfEachComparison) {
  const std::string left = dir_.Write("l", "Мама мыла раму.\r\nПапа читал");
  const std::string right = dir_.Write("r", "Папа мыла раму.\nПапа читал газету");
  const std::string other = dir_.Write("o", "Мама мыла");
  // LEFT is printed again before each RIGHT, marked for that comparison. The third file has two
  // words and so no shingle of length 2, which leaves both texts of its pair without marks.
  const std::vector<std::string> args = {"--show", "matches", "--no-html", "-L", "2",
                                         left,     right,     other};
  const Result plain = Invoke(args);
  EXPECT_EQ(plain.status, kExitSuccess) << plain.err;
  EXPECT_EQ(plain.out, "==> " + left + " <==\nМама [[мыла раму.\nПапа]] читал\n\n==> " + right +
                           " <==\nПапа [[мыла раму.\nПапа]] читал газету\n\n"
                           "==> " + left + " <==\nМама мыла раму.\nПапа читал\n\n==> " + other +
                           " <==\nМама мыла\n");
  // The last argument says that the output takes colour, and the same passages then get escape
  // sequences in place of brackets, ended before the line break and begun again after it.
  const Result coloured = Invoke({"--show", "matches", "--no-html", "-L", "2", left, right}, "",
                                 true);
  EXPECT_EQ(coloured.out, "==> " + left + " <==\nМама \x1b[30;43mмыла раму.\x1b[0m\n"
                          "\x1b[30;43mПапа\x1b[0m читал\n\n==> " + right + " <==\nПапа "
                          "\x1b[30;43mмыла раму.\x1b[0m\n\x1b[30;43mПапа\x1b[0m читал газету\n");
}

// Reads the bytes unchanged. A file that cannot be opened gives an empty string, so a missing
// report fails the search made in it.
std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(RunTest, ReportIsWrittenBesideTheUsualOutput) {
  const std::string left = dir_.Write("l", "a b c d e f");
  const std::string right = dir_.Write("r", "x a b c d e y");
  const std::string report = dir_.Path("report.html");
  const Result result = Invoke({"--no-html", "-L", "3", "--report", report, left, right});
  EXPECT_EQ(result.status, kExitSuccess) << result.err;
  // The percentage still goes to standard output; the report is an addition to it and not a
  // replacement.
  EXPECT_EQ(result.out, "100\n");
  EXPECT_NE(Contents(report).find("<mark data-to=\"2 7\">a b c d e</mark> f</div>"),
            std::string::npos);
}

TEST_F(RunTest, ReportNeverOverwritesAnInputAndSaysWhenItCannotBeWritten) {
  const std::string left = dir_.Write("l", "a b c d e f");
  const std::string right = dir_.Write("r", "x a b c d e y");
  // The alias spells RIGHT's path in another way, so comparing the path strings would not find the
  // clash. The directory "sub" has to exist for the path to lead anywhere on systems that resolve
  // ".." step by step.
  const std::string alias = dir_.Path("sub/../r");
  std::filesystem::create_directory(dir_.Path("sub"));
  const Result clash = Invoke({"--report", alias, left, right});
  EXPECT_EQ(clash.status, kExitFailure);
  // Empty output and an unchanged RIGHT show that the run is refused before anything is compared
  // or written.
  EXPECT_EQ(clash.out, "");
  EXPECT_EQ(clash.err,
            "varnolt-cli: " + alias + ": The report would overwrite a file being compared.\n");
  EXPECT_EQ(Contents(right), "x a b c d e y");

  const std::string nowhere = dir_.Path("missing/report.html");
  const Result unwritable = Invoke({"--no-html", "--report", nowhere, left, right});
  EXPECT_EQ(unwritable.status, kExitFailure);
  // A report that cannot be created does not cost the user the result: the percentage is printed,
  // and only the status and the message tell of the failure.
  EXPECT_EQ(unwritable.out, "100\n");
  EXPECT_EQ(unwritable.err, "varnolt-cli: " + nowhere + ": Cannot write the report.\n");
}

TEST_F(RunTest, HtmlErrorOfTheLeftIsReportedOnceWhenMatching) {
  const std::string good = dir_.Write("good", "a b c d e f g");
  const std::string bad = dir_.Write("bad", "<bad> a b c d e f g");
  // JSON output needs figures in both directions, yet a LEFT that fails must still stop the whole
  // batch with one message.
  const Result left_bad = Invoke({"--json", bad, good, good});
  EXPECT_EQ(left_bad.status, kExitFailure);
  EXPECT_EQ(left_bad.out, "");
  EXPECT_EQ(left_bad.err, "varnolt-cli: " + bad + ": Broken markup\n");
  const Result right_bad = Invoke({"--json", good, bad, good});
  EXPECT_EQ(right_bad.status, kExitFailure);
  // The first object printed is for the second RIGHT, so the failed one leaves no partial JSON
  // before it.
  EXPECT_TRUE(right_bad.out.starts_with("{\"left\":\"" + JsonPath(good) + "\",\"right\":\"" +
                                       JsonPath(good)))
      << right_bad.out;
  EXPECT_EQ(right_bad.err, "varnolt-cli: " + bad + ": Broken markup\n");
}

TEST_F(RunTest, UnwritableOutputIsAFailure) {
  const std::string file = dir_.Write("f", "a b c d e f");
  std::istringstream in;
  std::ostringstream out, err;
  // With badbit set, each write to the stream fails quietly, as on a full disk. Main has to look
  // at the stream's state to notice, and then report it on the error stream with a failing status.
  out.setstate(std::ios::badbit);
  EXPECT_EQ(Main(std::vector<std::string>{file, file}, html_, {in, out, err}), kExitFailure);
  EXPECT_EQ(err.str(), "varnolt-cli: cannot write the output\n");
}

}  // namespace
}  // namespace cli
