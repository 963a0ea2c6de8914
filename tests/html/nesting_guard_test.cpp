#include "html/nesting_guard.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "html/html_document.h"
#include "html/inner_text.h"

namespace html {
namespace {

constexpr NestingLimits kTwoDeep{2, 2};

struct Case {
  const char* source;
  const char* limited;
};

// The text of `source` parsed with both nesting limits at `depth`.
std::string TextAtDepth(const std::string& source, std::size_t depth) {
  ParseLimits limits;
  limits.nesting = {depth, depth};
  return InnerText(ParseHtml(source, limits));
}

// Whether `text` holds every visible byte of `reference`, as many times:
// past the limits the guarded parse may show more than the whole source,
// and in another order, but never less.
::testing::AssertionResult ShowsAllOf(const std::string& text, const std::string& reference) {
  std::array<std::size_t, 256> counts{};
  for (unsigned char c : text) ++counts[c];
  for (unsigned char c : reference) {
    if (c > ' ' && counts[c]-- == 0) {
      return ::testing::AssertionFailure()
             << "\"" << text << "\" lacks some of \"" << reference << "\"";
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(NestingGuardTest, RemovesOnlyTagsPastTheLimit) {
  constexpr Case kCases[] = {
      {"<div>a<div>b<div>c</div>d</div>e</div>f", "<div>a<div>bcd</div>e</div>f"},
      {"<p>a<p>b<p>c<p>d", "<p>a<p>b<p>c<p>d"},  // each p closes the one before
      {"<ul><li>a<li>b<li>c</ul>", "<ul><li>a<li>b<li>c</ul>"},
      {"<span><span><span x='>'>t</span></span></span>", "<span><span>t</span></span>"},
      {"<b><i><u>x</u></i></b>", "<b><i>x</i></b>"},
      {"<div><div><br><hr><img src=x>t</div></div>", "<div><div><br><hr><img>t</div></div>"},
      {"<div><div><script><div></script><xmp><div></xmp>", "<div><div><script><div></script><xmp><div></xmp>"},
      {"<div><div><!-- <div> --><div>x", "<div><div><!-- <div> -->x"},
      {"<div><div><select><option>o</select>", "<div><div>o"},
      {"<div><select><option>o</select>", "<div><select><option>o</select>"},
      {"<div><div><a b=\"x\" c=d/>t</a>", "<div><div>t"},
      {"<div><div><div =\"a>b\">", "<div><div>b\">"},
      {"<div><div><script><!--<script></script><div></script>x",
       "<div><div><script><!--<script></script><div></script>x"},
      {"<div><div><div", "<div><div>"},  // the parser drops a tag that never ends
      {"<div><div><svg><![CDATA[<div>]]></svg>", "<div><div><svg>&lt;div></svg>"},
      {"<svg><g><foreignObject><div></div><![CDATA[a<b]]>", "<svg><g><foreignObject>a&lt;b"},
      // A removed tag must not let the text around it join into markup.
      {"<div><div><<b>p>", "<div><div><<!---->p>"},
      {"<div><div>&amp<b>;", "<div><div>&amp<!---->;"},
      // The repair of the removed i opens again what stands above its 8th
      // block, and the a that the second <a> took off the stack stays off
      // there: no a is open, so the last <a> closes none.
      {"<r><l><i><div><A><div><div><div><div><div><div><div>"
       "<svg><s><a><t><svg><title><a></t></i><a>",
       "<r><l><svg><s><a><svg><title><a></a></title></svg>"},
      // The repair of the removed i opens again the A that the repair for
      // </b> left open off the list, counted as it was: as none. The <a>s
      // after it find no kept a on the list, but end tags stand in for them
      // all the same, since the A is kept: the guarded parse may still list
      // it. (The l's, the 3 elements above the first a, stay; the d's go, as
      // the repair of the removed i may reach them.)
      {"<a><l><l><l><i><b><div><div><A><d><d><d><div><div></b><div><div><a><div><div>"
       "<a></i><a>",
       "<a><l><l><l><div><div><A><div><div><div><div></a><div><div></a></a>"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(LimitNesting(c.source, kTwoDeep), c.limited) << "source: " << c.source;
  }
}

// An end tag that closes nothing goes, unless it still makes or ends
// something: past a start tag that went, it could close an element in the
// guarded parse that the whole source leaves open. Until a start tag goes,
// the guarded parse is the whole source's, and it stays, but for deep down,
// where the parser would walk the whole stack of open elements for it.
TEST(NestingGuardTest, EndTagsThatCloseNothingGoOnceATagWent) {
  constexpr Case kCases[] = {
      // </span> does not close through a div, so the depth keeps growing.
      {"<span><div></span><span><div></span>t", "<span><div></span>t"},
      {"<div><div><div>x</span></y></td></li></h1></table>t", "<div><div>xt"},
      {"<i><span></y></td></li></h1></table>t", "<i><span></y></td></li></h1></table>t"},
      // gumbo lets any unknown end tag close any unknown element.
      {"<b><b><b></b></b></b><i><x></y>t", "<b><b></b></b><i><x></y>t"},
      // An end tag with more than the name closes no svg element.
      {"<b><b><b></b></b></b><svg><g></x></g a></G></svg>t", "<b><b></b></b><svg><g></G></svg>t"},
      {"<b><b><b></b></b></b></p></br></b></body></html>t",
       "<b><b></b></b></p></br></b></body></html>t"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(LimitNesting(c.source, kTwoDeep), c.limited) << "source: " << c.source;
  }
  std::string spans;
  for (int i = 0; i < 127; ++i) spans += "<span>";
  EXPECT_EQ(LimitNesting(spans + "</x>"), spans + "</x>");
  EXPECT_EQ(LimitNesting(spans + "<span></x>"), spans + "<span>");
}

// Where the parser ignores or closes tags on its own (end tags in svg, tags
// inside a select), removing the elements around them must not change what
// the rest of the document shows; nor may the bytes around a removed tag join.
TEST(NestingGuardTest, KeepsTheTextWhereTheParserIgnoresTags) {
  const std::vector<std::string> sources = {
      "<svg><title></title><t><![CDATA[><h>",
      "<l><select><o><option>l",
      "<l><n><o><select><select>m",
      "<h><y><d><select><option><v hidden>>",
      // Bytes of broken UTF-8 on both sides of a removed tag.
      "<b><d><v>\xE4<d>\x89",
      // A row closes the svg title, though its table went.
      "<div><div><div><table><svg><title><tr>слово два три",
      "<b><table><tr><svg><title><td>>",
      // End tags in svg name their element exactly, or an
      // HTML one: any unknown end tag closes any unknown
      // element there.
      "<v><svg><t></t<><n><svg><title></d>a",
      "<r><svg><t></g><title><t</title>a",
      "<h><svg><t><t></t)><math><title>t",
      "<C><svg><title><svg><si></H><",
      // gumbo takes an svg title for a scope boundary but
      // not for a special element.
      "<dt><svg><title><dt>e",
      "<svg><h><mi><div><title><i</title><",
      // The <a> leaves the i in the title open but off the list, so </i>
      // repairs the one below the title, which moves the p out of it.
      "<i><svg><title><a><i><b><n><b><p><A>></i>",
      "<i><svg><title><a><i><b><n><b><p><a></i>x",
      "<i><svg><title><e><svg><title><a><i><b><n><b><p><A>></i>",
      // The same where the block went before the other i opened, and where
      // a first round of the repair moves a table out, and the next the p.
      "<i><svg><title><pre><a><i><b><n><t><p><a></i>>",
      "<i><table><svg><title><a><i><b><n><b><p><A>></i>",
      // The same with text in the pre before the other i.
      "<i><svg><title><pre><a>><i><b><n><e><pre><a></i>",
      // The same where the <a> first moves the div, which went, with the n
      // in it.
      "<i><svg><title><A><div><a>n<i><b><b><b<><P><a></i>g",
      // The same where the second i is kept, out of an svg in the div that
      // went.
      "<i><svg><title><div><<a><svg><i><b><l><d><div><a></i>",
      // The same with the second div first in an inner title, and text in
      // the first block of the outer one.
      "<i><svg><title><ul><svg>v<title><a><i><b><l><d><div><a></i>",
      // The same where the block is a table, which bounds the scope too.
      "<i><svg><title><table><a><i><b><n><b><p><A>5</i>",
      // The same where the block is a kept h1, which closed an svg.
      "<i><svg><title><svg><h1><a><i><b><n><b><p><A></i>y",
      // The same with a kept div, under an a that went.
      "<i><svg><title><A><svg><i><b><l><v><div><a></i>>",
      // The cell of the removed table closes the svg; the guarded parse
      // would leave the b open for reopening, but the svg's end tag closes
      // nothing while an HTML element stands above it.
      "<l><l><l><table><svg><title><math><b><td><",
      // "m" leaves gumbo reading table text, which the second </t> ends;
      // without it, gumbo would drop the NUL.
      std::string("<table><math><mn><m><a></t>m<malignmark></t>></form>\0", 53),
      // Past the removed div, </t> would close the i8 with the math in it,
      // and so end the table text only after the NUL.
      std::string("<table> <t><i8><div><math><mi>x</mi>a</t>\0", 42),
      // The table, which went, bounds the scope of </p> in the whole source
      // only: there the tag makes an empty p in the svg.
      std::string("<p><n><t><table><svg></p>\0", 26),
      // The removed table's rules close the form at once; the guarded parse
      // would leave it open, and the svg's end tags then close nothing.
      "<g><f><l><table><svg><title><form><table>>",
      // The repair for </i> copies none of the 3 elements below the div, so
      // not the hidden a under them, which the removed g and v keep from
      // the guarded parse's 3: they stay.
      "<i><a hidden><e><g><v><div>></i>",
      // The same with a kept u above the a: the d's still stand between;
      // and with a b there past the limit on formatting elements.
      "<i><a hidden><u><d><d><div></i>t",
      "<i><a hidden><u><b><t><div></i>>",
      // The like i's written for the removed ones take the kept second and
      // third off the list; the last </i> then closes the first, hidden, i,
      // not only the third, for the v stands above it in the whole source.
      "<i hidden><i><i><v><i><i>x<i></i></i></i></i>y",
      // </t> closes the nobr with the e, which went, and the guarded parse
      // leaves it open for the next text; so it gets an end tag of its own
      // before </svg>, which would close nothing past it. So too past other
      // end tags between.
      "<svg><r><title><e><math><nobr></t></svg>>",
      "<svg><j><title><r><math><nobr></g></t></svg>i",
      // The second <a> visits the e, the m and the b below the p; with the
      // e gone, the guarded parse would visit and copy the i below them too,
      // which the whole source leaves as it is: the e opens again before
      // the p.
      "<i><dialog>><a><i><b><m><e><p><a></i>P",
      // The cell opens in the template, which went past the limit: its end
      // tag closes the cell and the svg in it.
      "<table><tr><template><td><svg><title></template><",
      // The third h1 closes the second, which went, not the first.
      "<b><A><h1><n><h1>><p><A><h1></h3><svg></h1><plaintext><A",
      // gumbo compares svg and math names of one length up to their first
      // NUL, so </ti6\0h> closes the removed ti6\0g, not the g.
      std::string("<a><g><math><ti6\0g></ti6\0h>\0", 28),
      // The space reopens the a that the first h1 closed, so the second
      // h1 opens in it and does not close the first.
      "<p><A><h1> <h1></h3><details></h1>n",
      // A second <a> moves the paragraph out of the
      // hidden element, though the new a goes.
      "<a><v hidden><p><a>x",
      // A table tag closes a select opened in a table.
      "<table><select><table><select><v><t><option>о",
      // </b> moves the div out of the hidden element.
      "<i><b><v hidden><div><p>x</b>y",
      // A table in a table's svg title ends the first table.
      "<table><svg><title><table><",
      // </s> closes the svg by the formatting repair.
      std::string("<s><div><svg></s><svg>\0", 23),
      // Renamed, the svg select is no HTML one when a table ends.
      "<svg><select><foreignObject><table><table><title>t",
      "<svg><select><foreignObject><div><div><div><table><table><title>t",
      "<g><t><svg><select><foreignObject><table><table><title>t",
      // gumbo's repair for the second <a> takes the i, the 4th element
      // below the p, off its list but leaves it open, unlike the HTML
      // Standard: </i> in the svg then closes nothing.
      std::string("<e><r><x><a></y><i><b><n><s><p><a><svg></i>\0", 44),
      // The <h1> closes the second A with the p, and the text reopens it in
      // the heading, so the second <h1> leaves the first open and </h1>
      // closes it, with the svg. An end tag written for that A, though the
      // b below it went, would take it off the guarded parse's list.
      std::string("<b><p><A><b><A><h1>8<h1></h3><svg></h1><plaintext><x\0", 53),
      // The first </i> finds the second i, which the div closed with the p,
      // last on the list: it only takes that one off, so the second </i>
      // repairs the first i, moves the 8 blocks and leaves the math open.
      std::string("<i><div><div><div><div><div><div><div><p><i><div></i><math></i>\0", 64),
      // Read by the table's rules, the m waits for the next tag, and as that
      // is a malignmark right in the mn, gumbo reopens no a: the malignmark
      // stays MathML, and holds the NUL as a character.
      std::string("<table><math><mn><m><a></t>m<malignmark>\0", 41),
      // The repair of the removed a by the second <A> leaves the i, the 4th
      // element below the p, open off the list, as that of a kept one does.
      std::string("<t><v><p><A><h2><i><e><t><T>\0<p><A><h2></h3><math>l</h>\0", 56),
      // <n> reopens the A that </t> closed; the second <A> closes that
      // copy with the n in it, so </d> closes the g around the svg.
      "<g><svg><title><n><A></t><n><A></d>a",
      // Under a kept table, a cell or row in an svg title closes the svg
      // though an element below the title went.
      "<table><e><svg><g><title><td><title><t</title>a",
      "<table><e><svg><r><title><tr><title><v</title><",
      // Read by a cell's rules, a table in math ends the math, not the
      // table, so the cell in the svg title closes the svg.
      "<o><table><tr><td><math><table></table><svg><title><td>\xCA",
      // A second <a> runs the same repair for the first, past the block.
      std::string("<e><a><p><e><a><math></g>\0", 26),
      std::string("<a><pre><s><e><a><math></e>\0", 28),
      // The repair takes the pre out of the elements between it and the
      // first <a>, which then close.
      std::string("<e><a><t><v><pre><a></pre></g><math></d>\0", 41),
      std::string("<a><t><t><l><pre><a></pre><math></d>\0", 37),
      // </s> moves the i into a copy in the paragraph and closes it.
      std::string("<s><p><i><d></s><math></t>\0", 27),
      // </g> closes the kept a with the e, and <v> reopens it; the second
      // <a> then closes that copy with all in it, so </g> closes no math.
      std::string("<e><a></g><v><t><t><e><a><math></g>\0", 36),
      // The row belongs to the removed table: kept, it would be ignored
      // and leave the z in the second svg title, which </tr> closes.
      "<n><s<><e><table><svg><title><tr><svg><title></tr>z",
      // Nor may a row of a removed table end the kept cell around it.
      "<table><tr><td><table><svg><title><tr><table></table><svg><title><td>y",
      // The second <a> repairs the removed first one past the pre: the
      // elements above the pre close, so </e> closes no math.
      std::string("<Pre><s><e><a><pre><s><e><a><math></e>\0", 39),
      // The repair also takes the t between the removed a and the pre off
      // the stack, so </g> closes the kept e.
      std::string("<b><b><e><a><t><pre><a></pre></g><math></d>\0", 44),
      // Repairing the kept a, the parser moves the removed pre too and
      // keeps it open, so </pre> closes that one and not the kept pre.
      std::string("<e><a><pre><pre><a></pre><math></d>\0", 36),
      // The cell hides the a that </g> closed only while it is open: <v>
      // reopens it, and the second <a> closes that copy as above.
      std::string("<e><a></g><table><td></table><v><t><t><e><a><math></g>\0", 55),
      // Repairing the removed A, the parser takes the hidden t off its
      // stack, so the text after the second <a> shows.
      "<t><v><l><A></g><t hidden><summary><a>text",
      // That repair also moves the summary, with the x already in it, out
      // of the t, the canvas or the optgroup: these go, as the guarded parse
      // cannot move it.
      "<t><v><l><A></g><t hidden><summary>x<a>",
      "<t><v><l><A></g><canvas><summary>x<a>",
      "<t><v><l><A></n><optgroup><summary>x<a>",
      // An optgroup outside a select reopens the A that </g> closed, so the
      // second <a> closes it with the optgroup in it.
      "<t><v><l><A></g><optgroup><a>>",
      // Only the third <a> takes the hidden a, out of scope past the svg
      // title, off the stack; as a </a> it would leave the / in it.
      "<a><a hidden><t><svg><title><a><</pn>/",
      // A button ends the open one with the hidden e in it.
      "<button><e hidden><f><button>text",
      // The row end tag meets the removed inner table, where it closes
      // nothing; kept, it would end the outer cell with the svg in it.
      std::string("<t><table><td><table><svg></tr>\0", 32),
      // gumbo would name the m "</><m>", which no end tag matches; with the
      // "</>" gone, </e> closes the e with the m in it at any limit.
      std::string("<r><math><e></><m></e>\0", 23),
      // The col ends the cell, so the table in the svg title ends the
      // table rather than nesting a new one past the limit.
      "t<table><td><col><svg><title><table><",
      // After a li the parser ignores a frameset; with the li gone, the
      // frameset would replace the body.
      "<l><t><l><li><frameset><",
      // Repairing the reopened a that went, the parser takes the second t
      // off its stack, so </e> closes no t with the math in it.
      std::string("<Pre><s><t><a></t><t><pre><a></pre><math></e>\0", 46),
      // The first summary stands in the is, so the details shows the second.
      "<h><h><details><is><summary></summary></d><summary>x",
      // Repairing the a block by block, the second <a> moves the p out of
      // the hidden v, and the second summary out of the summ, so that it
      // is the details' first.
      "<a><listing><v hidden><p>p<a>",
      "<a><details><summary></summary><summ><summary>d<a>",
      // The u ends the svg, so the xmp is HTML; with the u gone past the
      // limit, the svg needs an end tag of its own.
      "<b><b><table><td><svg><u><xmp><l",
      // Past the limit too, the second <a> must take the hidden a, out of
      // scope past the svg title, off the stack.
      "<v><a hidden><t><svg><t><svg><title><a></pn>y",
      // The second <a> moves the summary out of the d into the details.
      "<a><t><details><d><summary>s<a>n",
      // Renamed, the svg tr sets no mode when the inner table ends.
      "<ul><i><b><t><svg><tr><title><table><table></g>y",
      // The r stays, though above the s that went: the second <a> moves the
      // summary out of it into the details.
      "<a><<h><i><s>>><details><r><summary><a><",
      // A malignmark in an mn is MathML, where a NUL shows as U+FFFD.
      std::string("<a><math><mn><malignmark>\0", 26),
      // In the k, though, it is HTML, and so is the xmp after it.
      "<a><math><mn><k><malignmark><xmp><b",
      // So is one in an m opened under a reopened a that went.
      std::string("<math><mn><m><a></t><m><malignmark><a><math></k>\0", 49),
      // Without a doctype, the table leaves the paragraph open, so </g>
      // closes the e with the math in it.
      "<p><a><table><e><a><math></g><plaintext><t",
      // The option goes before the table, into the optgroup, which shows it.
      "<t><optgroup><table><option>p",
      // gumbo drops a NUL that starts an attribute name, and reads open
      // after one inside a name.
      std::string("<details \0open>.", 16),
      std::string("<details o\0 open>.", 18),
      // </i> moves 8 blocks and stops, leaving the math open for the NUL;
      // the guarded parse must see all 8, or it closes the math.
      std::string("<i><div><div><div><div><div><div><div><div><math></i>\0", 54),
      // So does </A> for the a that went, which the guarded parse does not
      // see: the svg must stay open there too.
      std::string("<r><d><b><a><div><div><div><div><div><div><div><div><svg></A>\0", 62),
      // The first </A> stops at the 8th block, past the second h1, which
      // went, and leaves the p open above its copy: the guarded parse
      // closes the p first and opens it again after, so the second </A>
      // closes no copy with the svg in it.
      std::string("<a><div><div><div><h1><d><h1><div><div><div><p></A>\0</A><svg></A>\0", 66),
      // So does the second </A>, past the divs that went in the svg, with
      // an h1 there: it opens again alike, as no heading stands below it.
      std::string("<a><div><div><div><h1><div><div><div><div><div><div><div><svg></A>"
                  "<div><div><div><div><div><h1><div><div></A></A><svg></A>\0", 123),
      // And with a p above the last div: the div opens again alike, as the
      // p closes first.
      std::string("<a><div><div><div><div><div><div><div><div><div><div><svg></A>"
                  "<div><div><div><div><div><div><div><p></A></A><svg></A>\0", 118),
      // In an annotation-xml, an svg tag opens an svg root, where the mi is
      // no MathML text element and a NUL shows as U+FFFD.
      std::string("<t><math><t><annotation-xml><svg><mi>\0", 38),
      // Past the g in it, the svg is MathML, and its title no svg one that
      // hides its text: the g stays at any depth.
      "<t><math><annotation-xml><g><svg><title>a",
      // The svg ends the column group and goes before the table, so
      // </colgroup> closes nothing, and no svg.
      std::string("<n><s<><t><table><colgroup><svg></colgroup>\0", 44),
      // With the i gone, the second h5 would close the first, which the
      // <a> then could not move out of the progress, where text is hidden.
      "<a><progress><h5>a<i><h5><a>",
      // The <a> reopens the s that its repair closed, so the table stays
      // in the copy, out of scope for </s>, which closes no math.
      std::string("<v><t><a><s><a><table><math></s>\0", 33),
      // The removed b reopens the A that </h1> closed; a span in its place
      // reopens it in the guarded parse too, so the second h1 stays in it.
      "<b><p><A><h1><b><h1></h3><svg></h1><plaintext><A",
      // The <A> takes the copy that its repair leaves past the 8th block
      // off the stack, so no </A> closes the svg; nor after a </A> that
      // left the copy.
      std::string("<a><div><div><div><div><div><div><div><div><A></A><svg></A>\0", 60),
      std::string("<a><div><div><div><div><div><div><div><div></A><A></A><svg></A>\0", 64),
      // The first </i> closes the second i, which went: kept, it would
      // close the first one in the guarded parse, and the second </i> the
      // math.
      std::string("<i><div><div><div><div><div><div><div><i><div></i><math></i>\0", 61),
      // The text reopens the a, which went, in the mn: the malignmark in it
      // is HTML, and so the xmp in that, whose text is markup.
      "<math><mn><m><a></t>m<malignmark><xmp><b",
      // The first </A> leaves a copy of the a past the 8th block, under 8
      // more that went; the second moves those only and stops, so the svg
      // stays open, as it does once that </A> goes.
      std::string("<a><div><div><div><div><div><div><div><div>"
                  "<div><div><div><div><div><div><div><div></A><svg></A>\0",
                  97),
      // The fourth i, which went, takes the first off the parser's list,
      // so the last </i> closes no math; so do like elements closed at once
      // in its place. Once off the list, an i is closed only as the current
      // node, by its own end tag.
      std::string("<i><i><i><i></i></i></i><math></i>\0", 35),
      std::string("<i><i><i><i></i></i></i></i><math></i>\0", 39),
      // The first </i> leaves its copy open under the last two divs, which
      // went. Written again after it, they make the second </i> stop at
      // its 8th block, as the whole source does, and leave the math open.
      std::string("<i><div><div><div><div><div><div><div><div><div><div></i>"
                  "<div><div><div><div><div><div><math></i>\0",
                  98),
      // Not where an svg kept above them stays open: written again, the
      // div would end it.
      std::string("<a><div><div><div><div><div><div><div><div><div><svg></A>\0", 58),
      // The second <h1> follows the b, which went. Kept, it would close the
      // first h1 in the guarded parse, and </h1> then no longer the svg.
      "<s><A><h1><b><p><h1></h3><svg></h1><plaintext><e",
      // So does one after a copy of the b, which the <A> left above the h1.
      "<A><h1><e><b><p><A><h1></h3><svg></h1><plaintext><h",
      // The <a> in the pre repairs the first, which went: in the whole
      // source that takes the l right in MathML text off the stack. It ends
      // in the guarded parse too, where </d> would close it, and the math
      // in it, and what follows would read as HTML.
      "<math><mn><m><a></t><l><pre><a></pre><math></d><n><![CDATA[x",
      "<math><mn><m><a></t><l><pre><a></pre><math></d><xmp>&lt;",
      // Past more headings, </h1> may leave the svg open in the guarded
      // parse only: a <p> before the plaintext ends it there.
      "<A><h1><e><b><a><h1><A><h1><p><A><h1><h1></h3><svg></h1><plaintext><s",
      // The parser ignores a NUL in HTML content: it reopens no a, so the
      // second <h1> closes the first, and </h1> finds no heading to close
      // the svg with; nor does the malignmark follow a reopened a.
      std::string("<n><b><p><A><h1>\0<h1></h3><svg></h1>\0", 37),
      std::string("<math><mn><m><a></t>\0<malignmark>\0", 34),
      // The <A> drops the i, the 4th element below the p, from the parser's
      // list and stack. Without the second b, which went, the guarded parse
      // would copy it; like elements closed at once take it off that
      // parse's list first, and so out of the repair.
      std::string("<a><i><b><n><b><p><A><math></i>\0", 32),
      // Not in math, which like elements written before </i> would end.
      std::string("<i><b><l><A><g><div><div><div><div><div><div><div><div><math></i>\0", 66),
      // The <A>, which went, drops the i, the 4th element below the p, from
      // the parser's list and stack, so </i> closes no math.
      std::string("<t><T><m><a><i><b><n><b><p><A><math></i>\0", 41),
      // The <A> in the cell, which went, repairs no a: the cell's marker
      // hides the outer one. The last <A> then moves the divs out of the
      // dialog, though it goes.
      "<e><e><A><dialog><i><b><table><td><A></table><div><div>r<A>",
      // The <A> drops the inner i, the 4th element below the p, from the
      // parser's list, but leaves it open. Here it is not the earliest like
      // i, so the second b, which went, opens again before the p: the
      // guarded parse then visits as many elements below the p.
      std::string("<i><A><i><b><n><b><p><A></i><math></i>\0", 39),
      // The second <nobr> repairs the first, which stops at its 8th block
      // and leaves the last div, which went, open in the copy. The new nobr
      // goes, and its end tag stands in for the repair, with that div after
      // it; left for the next end tag, the div would end the svg there.
      std::string("<nobr><div><div><div><div><div><div><dir><div><div><nobr><svg></A>\0", 67),
      // The removed i stands in scope below the dialog, which went: its
      // repair moves the div out, so the dialog stays gone, though the d
      // and e right below the div went too.
      "<t><v><p><i><div></div><b><dialog><d><e><div>x</i>",
      // The 4th like i takes the first, kept, off the list. The last </i>
      // then repairs the hidden i, which moves the div out: the ii, which
      // went, keeps the whole source from popping the first like one.
      "<i hidden><div><i><ii><i><i><i></i></i></i></i>y",
      // The desc, which went, opens again before the p, after the svg that
      // the p ends: in it, an svg desc would hide the p.
      "<i><b><n><desc><svg><p>b",
      // The <a> that stands in for the one that went follows the '<' as it
      // is: after a comment, the parser would put the '<' in the 8th div
      // before the repair, which leaves it in the hidden a's copy.
      "<a hidden><div><div><div><dd><div><div><div><div><<a>",
      // The second <a hidden> leaves a copy of the first off the list in the
      // whole source; the guarded parse, short of the b that went, lists it,
      // so the end tag that stands in for the last <a> repairs it there, and
      // moves the div out, as the whole source did at </i>.
      "<i><a hidden><i><a hidden><b><u><b><div></i>i<a hidden>i",
  };
  for (const std::string& source : sources) {
    EXPECT_TRUE(ShowsAllOf(TextAtDepth(source, 3), TextAtDepth(source, 1'000'000)))
        << "source: " << source;
  }
  // The end tag of the second h1, which went, closes the a reopened in it;
  // the parser reopens that one for "-", so the guarded parse leaves it
  // open rather than close it by an end tag of its own. The third h1 then
  // opens in it, as in the whole source, and does not close the first.
  const std::string heading = "<A><h1><e><b><p><A><h1>></h1>-<h1></h3><svg></h1><plaintext><A";
  EXPECT_TRUE(ShowsAllOf(TextAtDepth(heading, 3), TextAtDepth(heading, 1'000'000)));
  // </svg> closes the title, and the whole source reads on in the svg
  // below, or in an svg element in it that went, where NUL reads as U+FFFD.
  for (const std::string& reopened :
       {std::string("<i><svg><svg><title><e><i><div></div></f></svg>\0", 48),
        std::string("<u><i><svg><F><svg><title><e><i><div></div></w></svg><m>\0", 57)}) {
    EXPECT_TRUE(ShowsAllOf(TextAtDepth(reopened, 3), TextAtDepth(reopened, 1'000'000)))
        << reopened;
  }
  // Each </i> leaves its copy under a longer run of blocks, which the copy
  // then moves above where it stands; what the repair drops between the
  // blocks (a span, a formatting element below the 3 it copies) stays in
  // place there, gone. The i goes past the limit after the divs before it.
  const auto repeated = [](std::string_view part, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) all += part;
    return all;
  };
  struct Pile {
    const char* before;
    const char* block;
    bool within_limits;  // far from both limits with 40 repeats
  };
  for (const auto& [before, block, within_limits] :
       {Pile{"", "<div>", true}, Pile{"", "<span><div>", true},
        Pile{"", "<u><n><n><n><div>", false}, Pile{"<div><div><div><div>", "<span><div>", true}}) {
    const std::string start = before + std::string("<i>");
    const std::string piled =
        start + repeated(repeated(block, 10) + "</i>x", 50) + std::string("<math></i>\0", 11);
    EXPECT_TRUE(ShowsAllOf(TextAtDepth(piled, 3), TextAtDepth(piled, 1'000'000)))
        << "blocks: " << block;
    if (!within_limits) continue;
    // Far from the limits, every end tag there closes something and stays.
    const std::string closed =
        start + repeated(repeated(block, 10) + "</i>x", 40) + repeated("</div>y", 400);
    EXPECT_EQ(LimitNesting(closed), closed) << "blocks: " << block;
  }
  // The guard keeps the 8 blocks above the a, so the first </A> moves them
  // all. The second moves 5 that went and the 3 after the svg, and stops
  // there, leaving the second svg open; the guarded parse would move the 3
  // and close that svg, so the tag goes.
  const std::string mixed = "<a>" + repeated("<div>", 13) + "<svg></A>" + repeated("<div>", 3) +
                            std::string("<svg></A>\0", 10);
  EXPECT_TRUE(ShowsAllOf(TextAtDepth(mixed, 3), TextAtDepth(mixed, 1'000'000)));
  // The second </A> stops at its 8th block too, two of which went, but
  // nothing stands open above that block: the tag stays, so that the
  // guarded parse closes its a there, as the third </A> then does in the
  // whole source, where the a stands over 2 blocks only.
  const std::string nothing_above = "<a>" + repeated("<div>", 10) + "<svg></A>" +
                                    repeated("<div>", 6) +
                                    std::string("</A>\0<div><div></A>x<svg></A>\0", 30);
  EXPECT_TRUE(ShowsAllOf(TextAtDepth(nothing_above, 3), TextAtDepth(nothing_above, 1'000'000)));
  // Where only an svg stands above that block, the guarded parse closes it
  // before the tag, so that its repair closes the a, and opens it again
  // after: the whole source leaves a copy there, which the third </A>
  // closes, and the last one then leaves the svg open for the NUL.
  const std::string svg_above = "<a>" + repeated("<div>", 9) + std::string("<svg></A>\0", 10) +
                                repeated("<div>", 7) +
                                std::string("<svg></A><div>is</A><svg></A>\0", 30);
  EXPECT_TRUE(ShowsAllOf(TextAtDepth(svg_above, 3), TextAtDepth(svg_above, 1'000'000)));
  // The same with a kept div above that block, which opens again alike.
  const std::string div_above = "<a>" + repeated("<div>", 11) + std::string("<svg></A>\0", 10) +
                                repeated("<div>", 6) +
                                std::string("</A><div><div></A>><svg></A>\0", 29);
  EXPECT_TRUE(ShowsAllOf(TextAtDepth(div_above, 3), TextAtDepth(div_above, 1'000'000)));
  // The second </A> stops at its 8th block, one of which went, under the
  // form; the guarded parse stops at the form, its own 8th. Both leave a
  // copy open, which the third </A> closes: the tag stays.
  const std::string form_above = "<a>" + repeated("<div>", 12) + "<svg></A>" +
                                 repeated("<div>", 4) + std::string("<form></A></A><svg></A>\0", 24);
  EXPECT_TRUE(ShowsAllOf(TextAtDepth(form_above, 3), TextAtDepth(form_above, 1'000'000)));
  // The second </A> moves the removed form in place, and the parser's form
  // pointer follows it: </form> takes that form off the stack, so it goes.
  const std::string form = "<a>" + repeated("<div>", 8) + "<form>" + repeated("<div>", 3) +
                           "</A>" + repeated("<div>", 74) + "</A></form>x";
  EXPECT_EQ(LimitNesting(form, kTwoDeep).find("</form>"), std::string::npos);
}

// Once the guard removes a tag, the guarded parse may hide what the whole
// source shows (a formatting repair it does not see may move a block out of
// a hidden element, or another summary first in a closed details), so the
// text then shows all the tree holds but raw text. Likewise a NUL that the
// whole source reads in svg or math, as U+FFFD, is written so from there on:
// the guarded parse may read it in HTML content, where the parser drops it.
TEST(NestingGuardTest, ShowsAllButRawTextOnceItRemovesATag) {
  const struct {
    std::string source;
    const char* text;  // at a limit of 2
  } kCases[] = {
      {"<details><div>x", ""},  // nothing removed
      {"<details><div><div>x", "x"},
      {"<div hidden>x", ""},
      {"<div hidden><div><div>x", "x"},
      {"<p><template><div><div>t</template>", "t"},
      {"<select><option>o<div><div><div>x</select>", "ox"},
      {"<b>a<div><div><div>b<svg><title>t</title></svg><canvas>c</canvas>", "a\r\nbtc"},
      {"<div><div><div>x<script>s</script><style>t</style><iframe>f</iframe><textarea>v</textarea>",
       "xv"},
      {std::string("a\0<div><div><div>b\0c<svg>d\0e", 28), "a\r\nbcd\xEF\xBF\xBD" "e"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(TextAtDepth(c.source, 2), c.text) << "source: " << c.source;
  }

  // The runs copied from the source still point at it.
  const std::string source("<div><div><div><svg>б\0\0в", 26);
  std::vector<KeptRun> runs;
  const std::string limited = LimitNesting(source, kTwoDeep, &runs);
  EXPECT_EQ(limited, "<div><div><svg>б&#65533;&#65533;в");
  for (const KeptRun& run : runs) {
    EXPECT_EQ(limited.substr(run.result_begin, run.length), source.substr(run.source_begin, run.length));
  }
}

// Each <a> moves the block before it out of the last one and opens again,
// so the blocks nest without end unless they go past the limit.
TEST(NestingGuardTest, BoundsBlocksThatAnchorsMoveOut) {
  std::string source;
  for (int i = 0; i < 50; ++i) source += "<a>x<div>";
  const std::string limited = LimitNesting(source, kTwoDeep);
  std::size_t blocks = 0;
  for (std::size_t at = limited.find("<div>"); at != std::string::npos;
       at = limited.find("<div>", at + 1)) {
    ++blocks;
  }
  EXPECT_LE(blocks, kTwoDeep.max_depth + kTwoDeep.max_formatting);
  const std::string text = InnerText(ParseHtml(limited));
  EXPECT_EQ(std::count(text.begin(), text.end(), 'x'), 50);
}

// The depth of the tree below `node`.
std::size_t TreeDepth(const GumboNode* node) {
  std::size_t deepest = 0;
  std::vector<std::pair<const GumboNode*, std::size_t>> pending = {{node, 1}};
  while (!pending.empty()) {
    const auto [at, depth] = pending.back();
    pending.pop_back();
    deepest = std::max(deepest, depth);
    if (at->type != GUMBO_NODE_ELEMENT && at->type != GUMBO_NODE_TEMPLATE) continue;
    const GumboVector& children = at->v.element.children;
    for (unsigned i = 0; i < children.length; ++i) {
      pending.emplace_back(static_cast<const GumboNode*>(children.data[i]), depth + 1);
    }
  }
  return deepest;
}

// Elements that nest where the parser closes nothing go past the limits: a
// row in a template opens in it, as in a table of its own, and neither a
// table nor its end tag there reach a table out of its scope; a list item
// of one kind opens in one of the other, which stops the parser's search;
// math roots nest in MathML text, through the HTML elements right in it;
// optgroups nest outside a select; a button reopens the formatting
// elements that closing the last one closed; an a in MathML text leaves
// the elements above the last one open; a repair that stops at its 8th
// block leaves a copy open above it, past which the next blocks nest; a
// table keeps </object> from closing the object around it; a template
// ignores a form in a row, and cells where its first start tag was none,
// and reads a select in it by its own rules, not the outer select's; the
// svg titles nest where the svg ends and opens again before a block that a
// repair may move out; and a template bounds the scope of a formatting
// element right in MathML text.
TEST(NestingGuardTest, BoundsItemsThatNestInOthers) {
  const std::string kRepeated[] = {
      "<table><tr><template><tr>",
      "<table><template><tfoot>",
      "<table><td><template><td></table>",
      "<li><dt>",
      "<dd><li>",
      "<math><mi><i>",
      "<optgroup>",
      "<b><button>",
      "<math><mn><a><m>",
      std::string("<a><div><div><div><div><div><div><div><div><svg></A>\0", 53),
      "<object><table></object><td>y",
      "<form><template><tr>",
      "<svg><title><i><svg><svg><title><div></div></svg><div></div>",
      "<select><iframe><template>",
      "<math><mi><i><template>",
  };
  ParseLimits limits;
  limits.nesting = {8, 8, 8};
  // The repair of each formatting element may move up to 8 blocks.
  const std::size_t bound = 2 * (limits.nesting.max_depth + 8 * limits.nesting.max_formatting +
                                 limits.nesting.max_foreign_run);
  for (const std::string& repeated : kRepeated) {
    std::string source;
    for (int i = 0; i < 200; ++i) source += repeated;
    EXPECT_LE(TreeDepth(ParseHtml(source, limits).body()), bound) << repeated;
  }
  std::string in_template_body = "x<template>";
  for (int i = 0; i < 200; ++i) in_template_body += "<t><td><div>";
  EXPECT_LE(TreeDepth(ParseHtml(in_template_body, limits).body()), bound);
}

// Far from the limits, only attributes and end tags that close nothing go;
// an end tag that closes something must stay, or its text moves.
TEST(NestingGuardTest, KeepsEndTagsThatCloseSomething) {
  const std::string sources[] = {
      // An <a> whose old a is out of scope (past the svg title) only takes
      // it off the stack: the t stays open, and </d> closes it, so the l
      // shows.
      "<a><t><svg><title><A></d>l",
      // </tbody> closes the tbody that the row implied; the > then goes
      // before the table, not into the optgroup.
      "<table><tr><optgroup></tbody>>",
      // gumbo takes main for an ordinary element, so </t> closes the t
      // through it.
      "<t><svg><title><main></t>x",
      // Past the svg title the a is out of scope: </A> leaves it and the t
      // open, and </t> closes them.
      "<a><t><svg><title></A></t>x",
      // The second <a> moves the first 8 blocks out of the first a and
      // stops there, so the d stays open and </n> closes it.
      "<a><div><div><div><div><div><div><div><div><d><meter><a></n>a",
      // The table closes the applet but leaves its marker, so the a is not
      // reopened and </n> closes the d.
      "<table><a><applet><table><d><meter><a></n><",
      // Read by a table's rules, the form is closed at once; </n> closes
      // the T past it.
      "<table><T><meter><form></n><",
      // A '<' that starts no tag is text, and so is text before a comment:
      // the b is reopened in the h5, so <h3> leaves the h5 open for </h1>.
      "<p><b><h5><<h3></h3><details></h1>y",
      "<p><s><h5>/<!><h3></h3><details></h1>a",
      // The b and the A are reopened in the order they were opened, so the
      // second <A> leaves the b, and the h5 under it, open.
      "<p><b><A><h5>><p><A><h3></h3><details></h1>y",
      // The second <A> moves the h5 and the p, and copies the b between
      // them, so <h1> does not close the h5, and </h1> does.
      "<A><h5><b><p><A><h1></h3><details></h1>y",
      // gumbo's repair for the second <A> leaves the b, the 4th element
      // below the p, open where it is: the h1 and the details go into it,
      // and </h1> closes the first h1.
      "<A><h1><b><n><t><T><p><A><h1></h3><details></h1>>",
      // The repair for </i> takes the a, the 4th element below the p, off
      // the list, so the second <a> repairs no a, and </t> closes the m (in
      // gumbo any unknown end tag closes any unknown element).
      "<i><a><x><n><b><p></i><m><audio><a></t>>",
      // The parser ignores a form inside a form, so </n> closes the dialog.
      "<form><dialog><form></n><",
      // The text reopens the a right away, in the mn, so the malignmark
      // after it is HTML, and </d> closes the v in it.
      "<math><mn><m><a></t>m<malignmark><v><svg><title></d>>",
      // Before an end tag in an svg title, the text reopens no a, so the
      // second </t> closes the svg t.
      "<table><svg><t><title><m><a></t>></t>>",
      // </form> takes only the form off the stack, so </n> closes the n.
      "<form><n hidden></form></n>x",
      // </form> ignores a form that the parser's form pointer does not name:
      // this one leaves the second form, closed by </div>.
      "<form><table><tr><td></form></table><div><form></div><n hidden></form></n>x",
      // The first </form> finds the form out of scope and clears the form
      // pointer, so the parser ignores the second: the form stays open and
      // keeps the second <li> from closing the first, which the last </li>
      // closes.
      "<li><form><table></form></table></form><li></li></li>x",
  };
  for (const std::string& source : sources) EXPECT_EQ(LimitNesting(source), source);
}

// gumbo takes an svg or math element named like a table part or a select for
// the HTML one when it looks for its mode after a table ends; renamed, it
// reads what follows as a browser does.
TEST(NestingGuardTest, RenamesSvgAndMathElementsNamedLikeTableParts) {
  constexpr Case kCases[] = {
      {"<svg><tr><g></tr></svg>", "<svg><tr-><g></tr-></svg>"},
      {"<math><Select class=c hidden>x</sElect><td/>", "<math><Select- hidden>x</sElect-><td/>"},
      // An end tag with more than the name closes no svg element.
      {"<svg><td></td x><tr></tr >", "<svg><td-></td a><tr-></tr >"},
      {"<table><tr><td>x</td></tr></table>", "<table><tr><td>x</td></tr></table>"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(LimitNesting(c.source), c.limited) << "source: " << c.source;
  }
}

// gumbo looks through all the svg and math elements above the nearest HTML
// one for each end tag among them, so past a run of them the guard removes
// even those that decide how their content is read. An HTML island goes
// before an svg or math root in it would, so that what the root holds is
// still read as svg or math (an HTML textarea would hide its text).
TEST(NestingGuardTest, BoundsRunsOfSvgAndMathElements) {
  NestingLimits limits;
  limits.max_foreign_run = 4;
  ParseLimits whole;
  whole.nesting.max_foreign_run = 1'000'000;
  constexpr struct {
    const char* source;
    const char* limited;
    const char* text;
  } kCases[] = {
      {"<svg><g><g><g><g><g>x</g></g>y</svg>z", "<svg><g><g><g>xy</svg>z", "xyz"},
      {"<svg><g><g><foreignObject><svg><textarea>x", "<svg><g><g><svg>x", "x"},
      {"<math><mi><math><mi><math><mi>x", "<math><mi><math><math>x", "x"},
      // An HTML element ends the run.
      {"<svg><g><foreignObject><div><svg><g><g><g>x", "<svg><g><foreignObject><div><svg><g><g><g>x",
       "x"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(LimitNesting(c.source, limits), c.limited) << "source: " << c.source;
    EXPECT_EQ(InnerText(ParseHtml(c.limited, whole)), c.text) << "source: " << c.source;
    EXPECT_EQ(InnerText(ParseHtml(c.source, whole)), c.text) << "source: " << c.source;
  }
}

// "</>" gives nothing, but gumbo keeps it in the source text of the next
// tag, where it reads the name of an svg or math element.
TEST(NestingGuardTest, DropsEmptyEndTags) {
  EXPECT_EQ(LimitNesting("<svg><g></><g></g></svg>x</>"), "<svg><g><g></g></svg>x");
  EXPECT_EQ(LimitNesting("<</>b>"), "<<!---->b>");
  // A reference of any length must not take in what follows.
  const std::string reference = "&#" + std::string(100, '0') + "65";
  EXPECT_EQ(LimitNesting(reference + "</>6"), reference + "<!---->6");
}

// gumbo wraps some numeric references past U+10FFFF round to NUL, which
// ended the text there; they read as U+FFFD.
TEST(NestingGuardTest, ReplacesReferencesPastUnicode) {
  EXPECT_EQ(LimitNesting("a &#2786539008; b &#x80000000g &#1114111;"),
            "a &#65533; b &#65533g &#1114111;");
  EXPECT_EQ(InnerText(ParseHtml("a &#2786539008; b")), "a \xEF\xBF\xBD b");
}

TEST(NestingGuardTest, LeavesOrdinaryDocumentsAlone) {
  const std::string page =
      "<!DOCTYPE html><html><head><title>t</title><style>p{}</style></head><body>"
      "<div><table><tr><td><p>a<b>b</b><td>c</table><ul><li>d<li>e</ul></div>"
      "<p>f<p>g<font color=red>h</font><input type=hidden><details open>i</details></body></html>";
  EXPECT_EQ(LimitNesting(page), page);
}

// Attributes cost the parser time with the square of their number in a tag,
// and formatting elements are copied with theirs into every block that
// reopens them; only those that decide what shows are kept.
TEST(NestingGuardTest, KeepsOnlyTheAttributesThatDecideWhatShows) {
  constexpr Case kCases[] = {
      {"<div class=a id='b' hidden=\"no\">t</div>", "<div hidden>t</div>"},
      {"<INPUT Name=q TYPE=\"Hidden\" type=text/>", "<INPUT TYPE=\"Hidden\">"},
      {"<span title=\"x>y\" lang=z>t</span x=1>", "<span>t</span a>"},
      {"<details class=c open=''><dialog id=d open>", "<details open><dialog open>"},
      {"<math><annotation-xml id=1 encoding='text/html'>", "<math><annotation-xml encoding='text/html'>"},
      {"<svg><p color=red face=f size=1 x='2'/>t", "<svg><p color face size />t"},
      {"<isindex prompt='Найти: ' action=x>", "<isindex prompt='Найти: '>"},
      {"<body a b c><body d hidden hidden>", "<body><body hidden>"},
      {"<script type=a src=b>x</script c=d><title dir=rtl>t</title lang=ru>",
       "<script type=a>x</script a><title>t</title a>"},
      // In svg, </t x> closes the HTML t, and so must what it becomes.
      {"<t><svg><t></t x>", "<t><svg><t></t a>"},
      // gumbo puts a repeated name without a value before the next name.
      {"<f a a hidden>x", "<f>x"},
      {"<f a A=1 hidden>x", "<f hidden>x"},
      {"<f \xFF \xEF\xBF\xBD hidden>x", "<f>x"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(LimitNesting(c.source), c.limited) << "source: " << c.source;
  }
  EXPECT_EQ(LimitNesting(std::string("<f a \0\0\thidden>x", 16)), "<f>x");
  // Without any, gumbo reads this end tag in math otherwise: it would close
  // the g, and the NUL after it would no longer read as U+FFFD.
  EXPECT_EQ(TextAtDepth(std::string("<g><math><ti6\0<svg></ti6\0\0</h>\0", 31), 1'000'000),
            "\xEF\xBF\xBD");
  // Past a NUL in the name, gumbo matches by length too: the attribute
  // stays, or the end tag would close nothing but the n, past the math.
  EXPECT_EQ(TextAtDepth(std::string("<n><math><ti6\0svg></ti6\0/\xBFt>\0", 29), 1'000'000),
            "\xEF\xBF\xBD");
  std::string many = "<div";
  for (int i = 0; i < 100'000; ++i) many += " a" + std::to_string(i) + "=\"v\"";
  EXPECT_EQ(LimitNesting(many + " hidden>t</div>"), "<div hidden>t</div>");
}

// The parser takes formatting elements with the same name and attributes for
// alike, and keeps no more than 3 alike in its list of those it reopens and
// repairs. Written again, they stay alike or apart as in the source.
TEST(NestingGuardTest, KeepsFormattingElementsAlikeOrApart) {
  const auto alike = [](const std::string& a, const std::string& b) {
    return LimitNesting(a) == LimitNesting(b);
  };
  EXPECT_TRUE(alike("<b class=x id=y>", "<b ID='y' class=\"x\">"));
  EXPECT_TRUE(alike("<b class=x class=z>", "<b class=x>"));
  EXPECT_FALSE(alike("<b class=x id=y>", "<b class=x id=z>"));
  EXPECT_FALSE(alike("<b class=x>", "<b class=x hidden>"));
  EXPECT_FALSE(alike("<font color=red x>", "<font color=blue x>"));
  // With only read attributes, a repeated one goes and the values stay.
  EXPECT_EQ(LimitNesting("<font color=red color=blue>"), "<font color=red>");
  // Taken for alike with only the read attributes, the first i would leave
  // the list, and the last </i> would no longer close the span.
  EXPECT_EQ(TextAtDepth("<i a=1><i a=2><i a=3><i a=4></i></i></i><span hidden></i>x", 1'000'000),
            "x");
}

}  // namespace
}  // namespace html
