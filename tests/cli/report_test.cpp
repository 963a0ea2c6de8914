// The report page: what it shows of hostile texts and paths, where a click
// on a passage is sent, and the order of a batch.

#include "cli/report.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "text/cp1251.h"

namespace cli {
namespace {

using udShingles::Matches;

// Renders a Report into a string and searches it for exact fragments of HTML, so the tests fix
// escaping, link targets and order but not the rest of the layout. Each test fills a Report with
// texts, paths and passages, calls Page, then uses find for a fragment that must occur and Count
// where the number of occurrences matters. Texts are held in Windows-1251 and the page comes out
// in UTF-8.
std::string Page(const Report& report) {
  std::ostringstream out;
  WriteReport(out, report);
  return out.str();
}

// Steps on by one character after each hit, so overlapping occurrences count too: "aa" is in "aaa"
// twice.
std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t i = text.find(part); i != std::string::npos; i = text.find(part, i + 1)) {
    ++count;
  }
  return count;
}

TEST(ReportTest, HostileTextAndPathsAreShownNotObeyed) {
  Report report;
  report.left_path = "<b>\"left\" & 'co'.html";
  report.left = "</script><img src=x onerror=alert(1)> &amp; <!-- --> ]]>";
  Matches matches;
  // The passage [0, 9) is exactly "</script>", so the mark's own tags must stay real while the
  // text inside them is escaped.
  matches.left_passages = {{{0, 9}, {0, 5}}};
  report.comparisons.push_back({"right\xFF.txt", "<style>*{display:none}</style>", matches});
  const std::string page = Page(report);

  EXPECT_EQ(Count(page, "<script"), 1u);
  EXPECT_EQ(Count(page, "</script"), 1u);
  EXPECT_EQ(Count(page, "<style"), 1u);
  EXPECT_EQ(Count(page, "<img"), 0u);
  EXPECT_EQ(Count(page, "<b>"), 0u);
  EXPECT_NE(page.find("<mark data-to=\"0 5\">&lt;/script&gt;</mark>&lt;img src=x "
                      "onerror=alert(1)&gt; &amp;amp; &lt;!-- --&gt; ]]&gt;"),
            std::string::npos);
  EXPECT_NE(page.find("&lt;b&gt;&quot;left&quot; &amp; &#39;co&#39;.html"), std::string::npos);
  EXPECT_NE(page.find("right\xEF\xBF\xBD.txt"), std::string::npos) << "U+FFFD";
  EXPECT_NE(page.find("&lt;style&gt;*{display:none}&lt;/style&gt;"), std::string::npos);
}

TEST(ReportTest, PageAllowsOnlyItsOwnStyleAndScript) {
  const std::string page = Page(Report{});
  EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
  EXPECT_NE(page.find("content=\"default-src 'none'; style-src 'sha256-"), std::string::npos);
  EXPECT_EQ(Count(page, "unsafe"), 0u);
  EXPECT_EQ(Count(page, "http"), 1u) << "only the policy's http-equiv";
}

// The page holds each CR LF as one line feed and each character as one, so a
// counterpart's position moves back by the line breaks before it.
TEST(ReportTest, CounterpartsCountLineBreaksAsOneCharacter) {
  Report report;
  report.left = cp1251::FromUtf8("один два три");
  Matches matches;
  // In the right text "два три" is at [12, 19) with three line breaks before it, so the link holds
  // 9 and 16. The left text has no breaks, so 5 and 12 stay.
  matches.left_passages = {{{5, 12}, {12, 19}}};
  matches.right_passages = {{{12, 19}, {5, 12}}};
  report.comparisons.push_back({"r", cp1251::FromUtf8("раз\r\nдва\r\n\r\nдва три"), matches});
  const std::string page = Page(report);
  EXPECT_NE(page.find("один <mark data-to=\"9 16\">два три</mark></div>"), std::string::npos)
      << page;
  EXPECT_NE(page.find("раз\nдва\n\n<mark data-to=\"5 12\">два три</mark></div>"),
            std::string::npos);
}

TEST(ReportTest, BatchListsTheRightsByPercentEachLeadingToItsTexts) {
  Report report;
  report.left = "a";
  // The ids follow the order of adding, c1 for low to c4 for mid2, while the list goes by falling
  // percent. The equal mid and mid2 keep their order.
  for (const auto& [path, percent] :
       {std::pair{"low", 10}, std::pair{"high", 90}, std::pair{"mid", 50}, std::pair{"mid2", 50}}) {
    Matches matches;
    matches.left_in_right.percent = percent;
    report.comparisons.push_back({path, "b", matches});
  }
  const std::string page = Page(report);
  const std::size_t high = page.find("<a href=\"#c2\">high</a>");
  const std::size_t mid = page.find("<a href=\"#c3\">mid</a>");
  const std::size_t mid2 = page.find("<a href=\"#c4\">mid2</a>");
  const std::size_t low = page.find("<a href=\"#c1\">low</a>");
  // Checking low alone is enough: a missing link gives npos, the largest value, and for the other
  // three the next EXPECT_LT would then fail.
  ASSERT_NE(low, std::string::npos) << page;
  EXPECT_LT(high, mid);
  EXPECT_LT(mid, mid2);
  EXPECT_LT(mid2, low);
  for (const char* id : {"c1", "c2", "c3", "c4"}) {
    EXPECT_EQ(Count(page, std::string("<section class=\"pair\" id=\"") + id + "\">"), 1u) << id;
  }
  EXPECT_EQ(Count(page, "<body class=\"many\">"), 1u);
  report.comparisons.resize(1);
  EXPECT_EQ(Count(Page(report), "class=\"many\""), 0u);
}

}  // namespace
}  // namespace cli
