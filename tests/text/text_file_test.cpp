#include "text/text_file.h"

#include <gtest/gtest.h>

#include <string>

#include "support/cp1251_literals.h"
#include "support/scratch_dir.h"

namespace {

using textfile::Encoding;

TEST(TextFileTest, RecognisesUnicodeFilesInAutoMode) {
  const std::string expected = "Ёлка №1"_cp;
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"UTF-8 without mark", "Ёлка №1"},
      {"UTF-8 with mark", "\xEF\xBB\xBFЁлка №1"},
      {"UTF-16LE", std::string("\xFF\xFE\x01\x04\x3B\x04\x3A\x04\x30\x04 \0\x16!1\0", 16)},
      {"UTF-16BE", std::string("\xFE\xFF\x04\x01\x04\x3B\x04\x3A\x04\x30\0 !\x16\0" "1", 16)},
      {"Windows-1251", expected},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(textfile::DecodeBytes(c.bytes, Encoding::kAuto), expected) << c.name;
  }
}

TEST(TextFileTest, ForcedEncodingsTakeTheBytesAsTheyAre) {
  EXPECT_EQ(textfile::DecodeBytes("Ёлка", Encoding::kCp1251), "Ёлка");  // UTF-8 bytes kept
  EXPECT_EQ(textfile::DecodeBytes("\xEF\xBB\xBFЁ", Encoding::kUtf8), "Ё"_cp);
  EXPECT_EQ(textfile::DecodeBytes("\xA8", Encoding::kUtf8), "?");
}

TEST(TextFileTest, MakesEveryLineBreakCrLfAndEndsAtTheFirstZero) {
  struct Case {
    std::string bytes;
    std::string expected;
  };
  const Case cases[] = {
      {"a\nb", "a\r\nb"},
      {"a\rb", "a\r\nb"},
      {"a\r\nb", "a\r\nb"},
      {"a\n\rb", "a\r\n\r\nb"},
      {std::string("ab\0cd", 5), "ab"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(textfile::DecodeBytes(c.bytes, Encoding::kAuto), c.expected);
  }
}

TEST(TextFileTest, ReadsWholeFilesAndReportsWhyOneCannotBeOpened) {
  const test_support::ScratchDir folder;
  EXPECT_EQ(textfile::Load(folder.Write("sample.txt", "one\ntwo")), "one\r\ntwo");

  const std::string missing = folder.Path("missing.txt");
  try {
    textfile::ReadBytes(missing);
    FAIL() << "no error for a missing file";
  } catch (const textfile::FileError& error) {
    EXPECT_EQ(std::string(error.what()),
              "Cannot open file \"" + missing + "\". No such file or directory");
    EXPECT_EQ(error.path(), missing);
  }
  EXPECT_THROW(textfile::ReadBytes(folder.Path(".")), textfile::FileError);
}

}  // namespace
