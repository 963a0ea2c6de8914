#include "html/nesting_guard.h"

#include <string>

#include <gtest/gtest.h>

namespace html {
namespace {

constexpr NestingLimits kTwoDeep{2, 2};

struct Case {
  const char* source;
  const char* limited;
};

TEST(NestingGuardTest, RemovesOnlyTagsPastTheLimit) {
  constexpr Case kCases[] = {
      {"<div>a<div>b<div>c</div>d</div>e</div>f", "<div>a<div>bcd</div>e</div>f"},
      {"<p>a<p>b<p>c<p>d", "<p>a<p>b<p>c<p>d"},  // each p closes the one before
      {"<ul><li>a<li>b<li>c</ul>", "<ul><li>a<li>b<li>c</ul>"},
      {"<span><span><span x='>'>t</span></span></span>", "<span><span>t</span></span>"},
      {"<b><i><u>x</u></i></b>", "<b><i>x</i></b>"},
      {"<div><div><br><hr><img src=x>t</div></div>", "<div><div><br><hr><img src=x>t</div></div>"},
      {"<div><div><script><div></script><xmp><div></xmp>", "<div><div><script><div></script><xmp><div></xmp>"},
      {"<div><div><!-- <div> --><div>x", "<div><div><!-- <div> -->x"},
      {"<div><div><select><option>o</select>", "<div><div>o"},
      {"<div><select><option>o</select>", "<div><select><option>o</select>"},
      {"<div><div><a b=\"x\" c=d/>t</a>", "<div><div>t"},
      {"<div><div><div =\"a>b\">", "<div><div>b\">"},
      {"<div><div><script><!--<script></script><div></script>x",
       "<div><div><script><!--<script></script><div></script>x"},
      {"<div><div><div", "<div><div><div"},
      {"<div><div><svg><![CDATA[<div>]]></svg>", "<div><div><svg><![CDATA[<div>]]></svg>"},
      {"<svg><g><foreignObject><div></div><![CDATA[a<b]]>",
       "<svg><g><foreignObject><![CDATA[a<b]]>"},
      // A removed tag must not let the text around it join into markup.
      {"<div><div><<b>p>", "<div><div><<!---->p>"},
      {"<div><div>&amp<b>;", "<div><div>&amp<!---->;"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(LimitNesting(c.source, kTwoDeep), c.limited) << "source: " << c.source;
  }
}

TEST(NestingGuardTest, SpecialElementsStopEndTags) {
  // </span> does not close through a div, so the depth keeps growing.
  EXPECT_EQ(LimitNesting("<span><div></span><span><div></span>t", kTwoDeep),
            "<span><div></span></span>t");
}

TEST(NestingGuardTest, LeavesOrdinaryDocumentsAlone) {
  const std::string page =
      "<!DOCTYPE html><html><head><title>t</title><style>p{}</style></head><body>"
      "<div class=a><table><tr><td><p>a<b>b</b><td>c</table><ul><li>d<li>e</ul></div>"
      "<p>f<p>g<font color=red>h</font></body></html>";
  EXPECT_EQ(LimitNesting(page), page);
}

}  // namespace
}  // namespace html
