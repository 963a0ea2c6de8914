// Passages with the HTML step: they point into the HTML source, through
// character references, markup and the nesting guard's edits.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/matches.h"
#include "html/html_to_text.h"
#include "support/marked_spans.h"
#include "text/cp1251.h"

namespace {

using namespace udShingles;

// Square brackets show the passage in the raw HTML. In the first row the pairs "мы шли" and "шли
// в" join into one passage, and the tags between them fall inside it. The closing pair of the left
// text stays unmarked: "в лес" is left out there, but is marked in the second row, where "ну"
// follows it. The counterpart is two words long even when the passage is longer.
TEST(MatchesInHtmlTest, PassagesPointIntoTheHtmlSource) {
  struct Case {
    const char* what;
    const char* left;  // HTML
    const char* left_marked;
    const char* right_counterpart;  // of the left text's one passage
  };
  const char* const right = "мы шли в лес, а потом домой";
  const Case cases[] = {
      {"inline markup inside a passage", "<p>Мы <b>шли</b> в лес</p>",
       "<p>[Мы <b>шли</b> в] лес</p>", "[мы шли] в лес, а потом домой"},
      {"references inside and at the edges of a passage",
       "<div>&#1052;ы&nbsp;шли &#x432; ле&#1089; ну</div>",
       "<div>[&#1052;ы&nbsp;шли &#x432; ле&#1089;] ну</div>", "[мы шли] в лес, а потом домой"},
      {"a legacy reference without its semicolon", "&lt мы шли&ampв лес",
       "&lt [мы шли&ampв] лес", "[мы шли] в лес, а потом домой"},
      {"a word joined across a line break of the markup", "мы ш<br>ли в ле<b>с</b>",
       "[мы ш<br>ли в] ле<b>с</b>", "[мы шли] в лес, а потом домой"},
      {"attributes the guard drops come before the passage",
       "<span class=\"длинный класс\" title=\"заголовок\">а потом</span> домой",
       "<span class=\"длинный класс\" title=\"заголовок\">[а потом]</span> домой",
       "мы шли в лес, [а потом] домой"},
      {"formatting tags the guard removes lie inside the passage",
       "<b><i><u><s><em><strong><b>мы</b> шли</strong></em></s></u></i></b> в лес",
       "<b><i><u><s><em><strong><b>[мы</b> шли</strong></em></s></u></i></b> в] лес",
       "[мы шли] в лес, а потом домой"},
      {"a source without markup takes the plain road", "  Мы\r\nшли  в лес\r\n",
       "  [Мы\r\nшли  в] лес\r\n", "[мы шли] в лес, а потом домой"},
      {"a no-break space in a source without markup", "мы\u00A0шли в\tлес",
       "[мы\u00A0шли в]\tлес", "[мы шли] в лес, а потом домой"},
  };
  const html::GumboHtmlConverter converter;
  // Shingles of two words keep the samples short enough to follow by hand.
  const CompareOptions options{false, false, /*drop_html=*/true, 2};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Text left = cp1251::FromUtf8(c.left);
    const Text right_text = cp1251::FromUtf8(right);
    const Matches matches = FindMatches(left, right_text, options, &converter);
    EXPECT_EQ(Marked(left, SpansOf(matches.left_passages)), c.left_marked);
    // Comparing with a list of one also checks that there is exactly one passage.
    EXPECT_EQ(CounterpartsOf(matches.left_passages, right_text),
              std::vector<std::string>{c.right_counterpart});
  }
}

// Large sources convert on two threads; the result is the same as in turn.
TEST(MatchesInHtmlTest, LargeSourcesGiveTheScoresFiguresAndSpansInTheirSources) {
  Text left = cp1251::FromUtf8("<p>начало</p>");
  Text right = cp1251::FromUtf8("<div>");
  // Runs until the right text is over 1 MiB. The left text gets every sentence and the right one
  // skips those whose number divides by 3, so the texts match only in part.
  for (int i = 0; right.size() <= (std::size_t{1} << 20); ++i) {
    const Text sentence = cp1251::FromUtf8("<p>Мы <b>шли</b> в лес номер ") + std::to_string(i) + ".</p>\r\n";
    left += sentence;
    if (i % 3 != 0) right += sentence + cp1251::FromUtf8("&nbsp;и ") + std::to_string(i % 7);
  }
  const html::GumboHtmlConverter converter;
  const CompareOptions options;
  const Matches matches = FindMatches(left, right, options, &converter);
  const Comparison score = CompareTextsInDetail(left, right, options, &converter);
  // Finding the passages and scoring alone are separate calls, and their figures have to agree.
  EXPECT_EQ(matches.left_in_right.found, score.found);
  EXPECT_EQ(matches.left_in_right.left_shingles, score.left_shingles);
  EXPECT_EQ(matches.left_in_right.percent, score.percent);
  // Stops the test here if nothing was found, since the first passage is read by index at the end.
  ASSERT_FALSE(matches.left_passages.empty());
  for (const Passage& passage : matches.left_passages) {
    EXPECT_LT(passage.span.begin, passage.span.end);
    EXPECT_LE(passage.span.end, left.size());
    EXPECT_LE(passage.counterpart.end, right.size());
  }
  // Sentence 0 is missing from the right text, as 0 % 3 is 0, and the first passage opens in
  // sentence 1, after its paragraph tag. The tag is not part of the passage because no word begins
  // before it.
  EXPECT_TRUE(Marked(left.substr(0, 200), {matches.left_passages[0].span})
                  .starts_with("<p>начало</p><p>Мы <b>шли</b> в лес номер 0.</p>\r\n<p>[Мы <b>шли"));
}

TEST(MatchesInHtmlTest, TheMappedTextIsTheTextAndItsCopiesReadAsTheSource) {
  const char* const sources[] = {
      "<p>Мы <b>шли</b> в лес</p>",
      "a &amp; b &bogus; c &notit; d &#0; e &#x110000; f&#769;g",
      "<table><tr><td>раз<td>два<tr><td>три</table>после",
      "<pre>\r\n  x\r\n  y</pre>z\x01\x98!",
      "<svg><title><![CDATA[скрыто]]></title><text><![CDATA[видно <b> & ]]></text></svg> да",
      "до <!-- после",
      "<i>и &#11111111111аапнд</i>",
  };
  for (const char* utf8 : sources) {
    SCOPED_TRACE(utf8);
    const Text source = cp1251::FromUtf8(utf8);
    SourceMap map;
    const Text text = html::HtmlToTextWithSources(source, map);
    // Recording the sources must not change the text, so the plain conversion serves as the
    // reference.
    EXPECT_EQ(text, html::HtmlToText(source));
    std::size_t text_at = 0;
    for (const SourceRun& run : map) {
      // Runs come in text order and do not overlap, but gaps between them are allowed: text
      // without a run has no source to point to.
      EXPECT_GE(run.text_begin, text_at);
      text_at = run.text_begin + run.text_length;
      ASSERT_LE(text_at, text.size());
      // Both ends are checked before the substr calls below, which would throw if a run began past
      // the end.
      ASSERT_LE(run.source_begin + run.source_length, source.size());
      // Equal lengths are taken to mean a copy, which is then compared byte by byte. A reference
      // such as "&amp;" turns 5 bytes into 1, so its run is passed over.
      if (run.text_length == run.source_length) {
        const Text copy = source.substr(run.source_begin, run.source_length);
        const Text written = text.substr(run.text_begin, run.text_length);
        for (std::size_t k = 0; k < copy.size(); ++k) {
          // The parser writes '?' (U+FFFD) for control characters.
          if (written[k] != '?') {
            EXPECT_EQ(written[k], copy[k]) << "at " << run.text_begin + k;
          }
        }
      }
    }
  }
}

}  // namespace
