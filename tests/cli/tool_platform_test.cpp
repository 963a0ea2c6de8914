// The built varnolt-cli where platforms differ: file names outside the ANSI
// code page (on Windows the tool must read its arguments as UTF-16 and open
// files by their wide names), and a build without the HTML parser.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "html/html_to_text.h"
#include "support/scratch_dir.h"
#include "support/process.h"
#include "text/cp1251.h"

namespace {

std::string Utf8(const std::filesystem::path& path) {
  const std::u8string name = path.u8string();
  return std::string(name.begin(), name.end());
}

std::filesystem::path FromUtf8(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

class ToolPlatformTest : public testing::Test {
 protected:
  // Writes `utf8` as a Windows-1251 file named `name` (UTF-8) and returns its
  // path in UTF-8.
  std::string Write(std::string_view name, std::string_view utf8) {
    const std::filesystem::path path = std::filesystem::path(dir_.Path("")) / FromUtf8(name);
    std::ofstream(path, std::ios::binary) << cp1251::FromUtf8(utf8);
    return Utf8(path);
  }

  test_support::ScratchDir dir_;
};

TEST_F(ToolPlatformTest, FileNamesInAnyScript) {
  const std::string left = Write("исходный текст.txt", "Мама мыла раму утром, а папа читал газету.");
  const std::string right = Write("рерайт «№1» ёж 中文.txt", "Мама мыла раму вечером, а папа читал книгу.");
  const auto run = test_support::RunProcess(VARNOLT_CLI, {"--no-html", "-L", "3", left, right});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "40\n");

  const std::string missing = Utf8(std::filesystem::path(dir_.Path("")) / FromUtf8("нет такого.txt"));
  const auto failed = test_support::RunProcess(VARNOLT_CLI, {"--no-html", left, missing});
  EXPECT_EQ(failed.exit_code, 1);
  EXPECT_NE(failed.err.find("нет такого.txt"), std::string::npos) << failed.err;
}

TEST_F(ToolPlatformTest, BuildWithoutHtmlParserRefusesTheHtmlStep) {
  if (html::kCanRemoveHtml) GTEST_SKIP() << "this build has the HTML parser";
  const std::string left = Write("left.txt", "<p>Мама мыла раму утром</p>");
  const auto refused = test_support::RunProcess(VARNOLT_CLI, {left, left});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE(refused.err.find(html::kCannotRemoveHtml), std::string::npos) << refused.err;
  EXPECT_EQ(test_support::RunProcess(VARNOLT_CLI, {"--no-html", left, left}).out, "100\n");
}

}  // namespace
