/*
 * Runs NormalizeClipboardText on a FakeClipboard and compares the clipboard's whole contents
 * afterwards with an expected value. One parameterized suite covers contents whose text is
 * rewritten, another covers contents that must stay as they were. Further tests make the fake fail
 * at a chosen step, set up before the call, and expect an exception with the old contents still in
 * place. That pins the order in the code under test: whatever can fail comes before the clipboard
 * is emptied. The last two tests check AssertionError and IsNarrowText without a clipboard.
 */
#include "clipboard/clipboard_normalization.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "clipboard/fake_clipboard.h"

namespace clipboard {
namespace {

using namespace std::string_literals;
using ::testing::IsEmpty;

// The s suffix keeps the zeros: the block is four bytes, the little-endian value 0x00000419. Built
// from a plain literal, the string would stop at the first zero and hold two bytes.
const std::string kRussianLocaleBlock = "\x19\x04\0\0"s;

// Whatever the path, the clipboard is closed, nothing is locked and no call
// broke the clipboard's rules (such as emptying it with a block locked).
void ExpectLeftClean(const FakeClipboard& fake) {
  EXPECT_FALSE(fake.is_open());
  EXPECT_EQ(fake.locks(), 0);
  EXPECT_THAT(fake.misuses(), IsEmpty());
}

// In the tables, the contents list the Unicode text, the single-byte text, the locale block and
// the names of other formats, in that order. {} stands for an absent block, while u""s is a block
// that is present but holds no units.
struct RewriteCase {
  const char* name;
  FakeContents before;
  std::string text_after;  // the single-byte text block, whole
};

class RewriteTest : public ::testing::TestWithParam<RewriteCase> {};

TEST_P(RewriteTest, LeavesOnlyTextAndRussianLocale) {
  FakeClipboard fake(GetParam().before);
  NormalizeClipboardText(fake);
  // The expected contents start out empty and get just text and locale, so the comparison also
  // fails if the Unicode block or a rich format survives.
  FakeContents expected;
  expected.text = GetParam().text_after;
  expected.locale = kRussianLocaleBlock;
  EXPECT_EQ(fake.contents(), expected);
  ExpectLeftClean(fake);
}

// In WideSlackForcesConversion the letters Ж after the zero are above 255, so the block counts as
// wide although "cafe" is narrow. The result is therefore the converted "cafe" and not the offered
// "cafX". NarrowTextIsCopied has no such unit, so the offered bytes win, including the two after
// the zero.
INSTANTIATE_TEST_SUITE_P(
    Paths, RewriteTest,
    ::testing::Values(
        // A text block offered alongside is ignored: the Unicode text wins.
        RewriteCase{"CyrillicIsConverted",
                    {u"Привет, мир\0"s,
                     "stale\0"s,
                     std::nullopt,
                     {"HTML Format", "Rich Text Format"}},
                    "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0\0"s},
        RewriteCase{"MissingCharacterBecomesDefault",
                    {u"Дом 中\0"s, {}, {}, {}},
                    "\xC4\xEE\xEC ?\0"s},
        // Only the text up to the first zero unit is converted.
        RewriteCase{"WideSlackForcesConversion",
                    {u"cafe\0ЖЖ"s, "cafX\0"s, {}, {}},
                    "cafe\0"s},
        RewriteCase{
            "BlockWithoutZeroGetsOne", {u"Жж"s, {}, {}, {}}, "\xC6\xE6\0"s},
        // Copied byte for byte, slack and foreign code page alike.
        RewriteCase{"NarrowTextIsCopied",
                    {u"caf\u00E9\0\0"s, "caf\x82\0\x01\x02"s, {}, {}},
                    "caf\x82\0\x01\x02"s},
        RewriteCase{"NarrowTextIsSynthesizedWhenOnlyUnicode",
                    {u"plain\0"s, {}, {}, {}},
                    "plain\0"s},
        RewriteCase{
            "BlockUnderTwoBytesIsNarrow", {u""s, "abc\0"s, {}, {}}, "abc\0"s},
        RewriteCase{"OnlySingleByteTextIsCopied",
                    {{}, "\xC0\xE1\0\x01"s, "\x09\x04\0\0"s, {}},
                    "\xC0\xE1\0\x01"s}),
    [](const auto& info) { return std::string(info.param.name); });

struct UnchangedCase {
  const char* name;
  FakeContents contents;
  bool held_by_other_program;
};

class UnchangedTest : public ::testing::TestWithParam<UnchangedCase> {};

TEST_P(UnchangedTest, LeavesClipboardAsItWas) {
  FakeClipboard fake(GetParam().contents);
  // The hold must be in place before the call, so that opening fails. The text in that case,
  // "Жук", is wide and would be rewritten if the clipboard did open.
  if (GetParam().held_by_other_program) fake.HoldByOtherProgram();
  NormalizeClipboardText(fake);
  EXPECT_EQ(fake.contents(), GetParam().contents);
  ExpectLeftClean(fake);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, UnchangedTest,
    ::testing::Values(
        UnchangedCase{"Empty", {}, false},
        UnchangedCase{"PictureOnly", {{}, {}, {}, {"Bitmap"}}, false},
        UnchangedCase{"CannotBeOpened", {u"Жук\0"s, {}, {}, {}}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NormalizeClipboardTextTest, RefusedSizeQueryRaisesAssertion) {
  // The HTML entry would be gone if the clipboard were emptied before the failure.
  const FakeContents before{u"Жук\0"s, {}, {}, {"HTML Format"}};
  FakeClipboard fake(before);
  fake.FailSizeQuery(OsError{87, "The parameter is incorrect."});
  try {
    NormalizeClipboardText(fake);
    // FAIL leaves the test at once, so the checks after the catch run just when the expected error
    // was caught.
    FAIL() << "no error";
  } catch (const AssertionError& error) {
    // GoogleTest's regular expressions on Windows know no brackets.
    EXPECT_THAT(error.what(),
                ::testing::AllOf(::testing::StartsWith("NewSize must not be zero! "
                                                       "(clipboard_normalization.cpp, line "),
                                 ::testing::EndsWith(")")));
  }
  EXPECT_EQ(fake.contents(), before);
  ExpectLeftClean(fake);
}

TEST(NormalizeClipboardTextTest, FailedConversionRaisesSystemError) {
  // A nonzero code is quoted in the message together with the system's text. Code 0 has no error
  // to quote and gives a fixed sentence instead.
  const struct {
    OsError error;
    const char* message;
  } cases[] = {
      {{5, "Access is denied."}, "System Error.  Code: 5.\nAccess is denied."},
      {{0, ""}, "A call to an OS function failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const FakeContents before{u"Жук\0"s, {}, {}, {"HTML Format"}};
    FakeClipboard fake(before);
    fake.FailConversion(c.error);
    try {
      NormalizeClipboardText(fake);
      // ADD_FAILURE, unlike FAIL, lets the loop go on to the next case.
      ADD_FAILURE() << "no error";
    } catch (const SystemError& error) {
      EXPECT_STREQ(error.what(), c.message);
      EXPECT_EQ(error.code(), c.error.code);
    }
    EXPECT_EQ(fake.contents(), before);
    ExpectLeftClean(fake);
  }
}

// The text block is allocated first, the locale block second.
TEST(NormalizeClipboardTextTest, FailedAllocationLeavesClipboardAsItWas) {
  // With 0 the text block itself is refused. With 1 the text block exists when the locale block is
  // refused, so it has to be given up without reaching the clipboard.
  for (int successes : {0, 1}) {
    SCOPED_TRACE(successes);
    const FakeContents before{u"Жук\0"s, {}, {}, {"HTML Format"}};
    FakeClipboard fake(before);
    fake.FailNewBlockAfter(successes);
    EXPECT_THROW(NormalizeClipboardText(fake), SystemError);
    EXPECT_EQ(fake.contents(), before);
    ExpectLeftClean(fake);
  }
}

TEST(AssertionErrorTest, NamesBaseNameOfSourceFile) {
  // A bare name stays whole, and both kinds of slash end the directory part.
  for (const char* file : {"n.cpp", "/src/clipboard/n.cpp", "C:\\src\\n.cpp"}) {
    EXPECT_STREQ(AssertionError("Broken!", file, 7).what(),
                 "Broken! (n.cpp, line 7)");
  }
}

TEST(IsNarrowTextTest, TestsExactlyTheCountedUnits) {
  // With a count of zero the pointer must not be read, and no unit can be too wide.
  EXPECT_TRUE(IsNarrowText(nullptr, 0));
  // 0xFF is the last narrow value and 0x100 the first wide one. A count of 2 stops just before the
  // wide unit and a count of 3 takes it in.
  const char16_t units[] = u"a\u00FF\u0100";
  EXPECT_TRUE(IsNarrowText(units, 2));
  EXPECT_FALSE(IsNarrowText(units, 3));
  EXPECT_FALSE(IsNarrowText(u"\u0416a", 2));
}

}  // namespace
}  // namespace clipboard
