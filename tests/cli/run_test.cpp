// The tool run in process, with a converter that records its calls and fails
// on demand, and standard input from a string.

#include "cli/run.h"

#include <gtest/gtest.h>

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
  udShingles::Text HtmlToText(const udShingles::Text& html) const override {
    ++calls;
    if (html.find("<bad>") != std::string::npos) throw std::runtime_error("Broken markup");
    udShingles::Text text;
    for (char c : html) {
      if (c != '<' && c != '>') text += c;
    }
    return text;
  }
  mutable int calls = 0;
};

struct Result {
  int status;
  std::string out;
  std::string err;
};

class RunTest : public testing::Test {
 protected:
  Result Invoke(std::vector<std::string> args, const std::string& input = "") {
    std::istringstream in(input);
    std::ostringstream out, err;
    const int status = Main(args, html_, {in, out, err});
    return {status, out.str(), err.str()};
  }

  test_support::ScratchDir dir_;
  FakeHtml html_;
};

TEST_F(RunTest, HtmlStepRunsOnceForEachFile) {
  const std::string left = dir_.Write("l", "a<b c d e f g");
  const std::string right = dir_.Write("r", "a<b c d e f> g");
  const Result result = Invoke({left, right, right, right});
  EXPECT_EQ(result.status, kExitSuccess) << result.err;
  EXPECT_EQ(html_.calls, 4);
  EXPECT_EQ(result.out, "100\t" + right + "\n100\t" + right + "\n100\t" + right + "\n");
}

TEST_F(RunTest, NoHtmlLeavesTheConverterAlone) {
  const std::string file = dir_.Write("f", "<bad> a b c d e f");
  EXPECT_EQ(Invoke({"--no-html", file, file}).out, "100\n");
  EXPECT_EQ(html_.calls, 0);
}

TEST_F(RunTest, HtmlErrorNamesTheFileAndTheBatchGoesOn) {
  const std::string good = dir_.Write("good", "a b c d e f g");
  const std::string bad = dir_.Write("bad", "<bad> a b c d e f g");
  const Result result = Invoke({good, bad, good});
  EXPECT_EQ(result.status, kExitFailure);
  EXPECT_EQ(result.out, "100\t" + good + "\n");
  EXPECT_EQ(result.err, "varnolt-cli: " + bad + ": Broken markup\n");
}

TEST_F(RunTest, FailingLeftComparesNothing) {
  const std::string good = dir_.Write("good", "a b c d e f g");
  const std::string bad = dir_.Write("bad", "<bad>");
  const Result result = Invoke({bad, good, good});
  EXPECT_EQ(result.status, kExitFailure);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "varnolt-cli: " + bad + ": Broken markup\n");
}

TEST_F(RunTest, StandardInputIsReadOnceAndDecoded) {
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
  EXPECT_EQ(result.out, "мам\nмыл\nрам\n\nки\nc\n") << result.err;
}

TEST_F(RunTest, ShowTextPrintsTheTextAfterTheHtmlStep) {
  const std::string left = dir_.Write("l", "<p>Привет\r\nмир</p>\n");
  const std::string right = dir_.Write("r", "x\ry");
  const Result result = Invoke({"--show", "text", left, right});
  EXPECT_EQ(result.out, "pПривет\nмир/p\n\nx\ny\n") << result.err;
}

TEST_F(RunTest, UnwritableOutputIsAFailure) {
  const std::string file = dir_.Write("f", "a b c d e f");
  std::istringstream in;
  std::ostringstream out, err;
  out.setstate(std::ios::badbit);
  EXPECT_EQ(Main(std::vector<std::string>{file, file}, html_, {in, out, err}), kExitFailure);
  EXPECT_EQ(err.str(), "varnolt-cli: cannot write the output\n");
}

}  // namespace
}  // namespace cli
