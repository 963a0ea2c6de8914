/*
 * Checks what remains of HTML once it is reduced to the text a reader would see, both in UTF-8 and
 * through the cp1251 code page. A table of sources with their expected texts carries most of the
 * rules, and each row is converted on its own. Other tests push nesting, input size and memory to
 * their limits, and compare the shortcut for sources without markup with a full parse. Two more
 * pass the converter to udShingles, to check the words and the score that follow from the
 * converted text. No test leaves state behind for another.
 */
#include "html/html_to_text.h"
#include "html/plain_text.h"

#include <string>

#include <gtest/gtest.h>

#include "engine/udShingles.h"
#include "html/html_document.h"
#include "text/cp1251.h"

namespace html {
namespace {

// Both members are C strings, which end at the first NUL, so a source containing that byte cannot
// be a row and has a test of its own.
struct Case {
  const char* source;  // UTF-8
  const char* text;    // UTF-8
};

// Inner text of whole documents: line breaks, white space, hidden content,
// blocks, tables, preformatted text and references.
constexpr Case kCases[] = {
    {"Первая строка\r\nвторая строка\r\n\r\nтретья", "Первая строка вторая строка третья"},
    {"  a \t b  ", "a b"},
    {"a &lt; b &amp;&amp; c &gt; d", "a < b && c > d"},
    {"&lt;p&gt;текст&lt;/p&gt; 5 < 6", "<p>текст</p> 5 < 6"},
    {"<div><img src=\"a.png\"></div><script>var t = 1;</script><style>p{}</style>", ""},
    {" \r\n\t ", ""},
    {"<p>конец</p>\r\n<p>начало</p>", "конец\r\n\r\nначало"},
    {"<p>a</p><div>b</div>", "a\r\n\r\nb"},
    {"конец <br>\r\n начало", "конец\r\nначало"},
    {"при<b>мер</b> и <i>ещё</i>", "пример и ещё"},
    {"<h1>Заголовок</h1><ul><li>один<li>два</ul>хвост", "Заголовок\r\nодин\r\nдва\r\nхвост"},
    {"<div>a <span>b</span> </div> <div> c</div>", "a b\r\nc"},
    {"<table><tr><td>x<td> y <tr><td>z</table>", "x\ty\r\nz"},
    {"<pre>\n  x\n  y</pre>z", "  x\r\n  y\r\nz"},
    {"a&nbsp;&nbsp;b", "a  b"},
    {"a<script>b</script><style>c</style><noscript>d</noscript><template>e</template>"
     "<span hidden>f</span><!--g-->h",
     "ah"},
    {"<!DOCTYPE html><html><head><title>T</title></head><body><p>Текст</p></body></html>",
     "Текст"},
    {"x<br>", "x\r\n"},
    {"a<b", "a"},
    {"<frameset><frame src=\"a.html\"></frameset>", ""},
    {"&#1090;&#x435;&#1082;&#1089;&#1090; caf&eacute;", "текст café"},
    {"<select><option>один<option>два</select>", "один\r\nдва"},
    // Beyond the pinned ones.
    {"Пишите: <ivan@mail.ru> сегодня", "Пишите: сегодня"},
    {"до <!-- после", "до"},
    {"<br>x", "\r\nx"},
    {"<b>a</b> <i>b</i>", "a b"},
    {"a<hr>b", "a\r\nb"},
    {"<xmp><b>  x</b></xmp>", "<b>  x</b>"},
    {"<table><thead><tr><th>h</th></tr></thead><tbody><tr><td>d</td></tr></tbody></table>",
     "h\r\nd"},
    {"<details><summary>s</summary>hidden</details><details open><summary>t</summary>u</details>",
     "s\r\nt\r\nu"},
    {"<select>x<optgroup label=g>y<option>o</optgroup></select>", "o"},
    {"<svg><title>t</title><text>svg text</text></svg>", "svg text"},
    {"<math><mi>x</mi></math><svg><![CDATA[c < d]]></svg>", "xc < d"},
    {"<dialog>closed</dialog><dialog open>open</dialog>", "open"},
    {"a<search>b</search>c", "a\r\nb\r\nc"},
    {"<pre>a&#13;b\tc</pre>", "a b\tc"},
    {"a&#13;b", "a b"},
    {"<p>a <br> b</p>", "a\r\nb"},
    // Replaced elements show no text but keep the spaces beside them.
    {"конец <img src=\"x.png\"><br>начало", "конец \r\nначало"},
    {"<table><tr><td>раз <input></td></tr><tr><td>два</td></tr></table>", "раз \r\nдва"},
    {"<div>раз</div> <input> <input> <div>два</div>", "раз\r\n \r\nдва"},
    {"до <select><option>один<option>два</select> после", "до \r\nодин\r\nдва\r\n после"},
    {"до <select></select> после", "до  после"},
    {"<p>a</p><img> b", "a\r\n\r\n b"},
    {"<p>a</p><img><p>b", "a\r\n\r\nb"},
    {"<img> <p>a", "a"},
    {"a <textarea>t</textarea> b <iframe>i</iframe> c <video>v</video> d <audio>u</audio> e "
     "<canvas>c</canvas> f <embed> g <meter>m</meter> h <progress>p</progress> i",
     "a  b  c  d  e  f  g  h  i"},
    {"a <input type=HIDDEN> b <img hidden> c", "a b c"},
    // CDATA is text in svg or math and a comment elsewhere; the parser
    // itself would abort on the first two.
    {"<table><svg><title><![CDATA[d]]>x", ""},
    {"<table><math><mi><![CDATA[d]]>x", "dx"},
    {"<svg><text><![CDATA[a &amp; <b>]]></text></svg>", "a &amp; <b>"},
    {"a<![CDATA[b]]>c", "ac"},
    {"<svg><text>&amp<![CDATA[;]]></text></svg>", "&;"},
    // The parser takes an svg or math select for an HTML one after a table
    // or a cell ends, and a table tag then pops its whole stack and aborts.
    {"<table><svg><select><foreignObject><select><table>", ""},
    {"<table><td><svg><select><foreignObject><table><table>", ""},
    {"<table><math><select><mi><select><td>x", "x"},
};

// Several rules meet in the rows. A paragraph asks for two line breaks around it and a div for
// one, and where they touch the larger wins, so "<p>a</p><div>b</div>" has one blank line. Breaks
// asked for at the start or end of the text vanish, while a br is kept even there: "x<br>" gives
// "x" and a break. Table cells are parted by a tab and rows by a break.
TEST(HtmlToUtf8TextTest, InnerTextOfDocuments) {
  for (const Case& c : kCases) {
    EXPECT_EQ(HtmlToUtf8Text(c.source), c.text) << "source: " << c.source;
  }
}

// The literals are UTF-8, while HtmlToText takes and returns bytes of the code page, so both the
// source and the expected text pass through here.
Text Cp1251(const char* utf8) { return cp1251::FromUtf8(utf8); }

TEST(HtmlToTextTest, ConvertsThroughTheCodePage) {
  EXPECT_EQ(HtmlToText(Cp1251("<p>«Ёлка» № 5 — ещё</p>")), Cp1251("«Ёлка» № 5 — ещё"));
  // Characters that cp1251 lacks are replaced after the references are decoded: é falls back to a
  // plain e, and the other two become question marks.
  EXPECT_EQ(HtmlToText(Cp1251("caf&eacute; &#x2603; &#x4E2D;")), "cafe ? ?");
  EXPECT_EQ(HtmlToText(Cp1251("<b>при</b>мер\r\nтекста")), Cp1251("пример текста"));
  EXPECT_EQ(HtmlToText(""), "");
}

TEST(HtmlToTextTest, AllMarkupGivesTheEmptyWholeListShingle) {
  GumboHtmlConverter converter;
  udShingles::CompareOptions options;
  const Text all_markup = "<div><img src=\"a.png\"></div><script>var t;</script>";
  EXPECT_TRUE(udShingles::PrepareWords(all_markup, options, &converter).items().empty());
  // Both sides come down to no words at all, and two empty lists score as a full match.
  EXPECT_EQ(udShingles::CompareTexts(all_markup, "<p></p>", false, true, true, 5, &converter),
            100);
}

// Without markup the line break collapses to a space, which parts the two words. Between
// paragraphs the converter writes CR LF twice, and PrepareWords does not split there, so the words
// run together.
TEST(HtmlToTextTest, LineBreaksBetweenBlocksJoinWordsButPlainLinesDoNot) {
  GumboHtmlConverter converter;
  udShingles::CompareOptions options;
  // With truncation off, the words can be compared in full.
  options.truncate_words = false;
  auto words = [&](const char* utf8) {
    return udShingles::PrepareWords(Cp1251(utf8), options, &converter).items();
  };
  EXPECT_EQ(words("конец\r\nначало"), (std::vector<Text>{Cp1251("конец"), Cp1251("начало")}));
  EXPECT_EQ(words("<p>конец</p><p>начало</p>"), (std::vector<Text>{Cp1251("конецначало")}));
}

TEST(HtmlToUtf8TextTest, NulInCdataReadsAsReplacementCharacter) {
  // The NUL is added as a char because a literal passed as a C string would end at it. The
  // expected bytes are U+FFFD in UTF-8, and "b" is a separate literal because it would otherwise
  // be read as another digit of the hex escape.
  EXPECT_EQ(HtmlToUtf8Text(std::string("<svg><text><![CDATA[a") + '\0' + "b]]>"),
            "a\xEF\xBF\xBD" "b");
}

std::string Repeat(const std::string& part, std::size_t count) {
  std::string result;
  result.reserve(part.size() * count);
  for (std::size_t i = 0; i < count; ++i) result += part;
  return result;
}

// Used where the nesting limit makes the number of line breaks uncertain, so that only the other
// characters are compared.
std::string WithoutLineBreaks(std::string text) {
  std::erase(text, '\r');
  std::erase(text, '\n');
  return text;
}

// gumbo alone would crash on these (recursive destruction) or take minutes
// (scope checks over the whole stack). Past the nesting limit the elements no
// longer break lines, but every character comes through; compared whole
// (not with EXPECT_EQ) so that a failure does not print megabytes.
TEST(HtmlToUtf8TextTest, DeepNestingKeepsItsText) {
  EXPECT_EQ(HtmlToUtf8Text(Repeat("<span>", 1'000'000) + "глубоко"), "глубоко");
  const std::string divs = HtmlToUtf8Text(Repeat("<div>a", 100'000));
  // The outermost divs still break lines; only those past the limit stop doing so, hence the
  // separate check of the start.
  EXPECT_TRUE(divs.starts_with("a\r\na\r\n"));
  EXPECT_TRUE(WithoutLineBreaks(divs) == Repeat("a", 100'000));
  const std::string spans =
      HtmlToUtf8Text(Repeat("<span>w ", 300'000) + Repeat("</span>", 300'000) + "end");
  EXPECT_TRUE(spans == Repeat("w ", 300'000) + "end");
  // Breaks asked for before any text are dropped, so even this many list items leave nothing in
  // front of the x.
  EXPECT_EQ(HtmlToUtf8Text(Repeat("<ul><li>", 30'000) + "x"), "x");
  EXPECT_EQ(HtmlToUtf8Text(Repeat("<div>", 600) + "<table><svg><title><tr>слово два три"),
            "слово два три");
  const std::string formatting =
      HtmlToUtf8Text(Repeat("<b id=1><i>x", 50'000) + Repeat("</i></b>", 50'000));
  EXPECT_TRUE(formatting == Repeat("x", 50'000));
  const std::string paragraphs = HtmlToUtf8Text(Repeat("<p><b class=c>слово ", 100'000));
  // The space after each word stands at the end of its paragraph and is dropped, so the words
  // touch once the breaks are removed.
  EXPECT_TRUE(WithoutLineBreaks(paragraphs) == Repeat("слово", 100'000));
}

// body() is null for a frameset page, so callers have to check it. Empty input does get a body,
// because the parser supplies one.
TEST(HtmlDocumentTest, FramesetHasNoBody) {
  EXPECT_EQ(ParseHtml("<frameset><frame></frameset>").body(), nullptr);
  EXPECT_NE(ParseHtml("").body(), nullptr);
}

TEST(HtmlDocumentTest, LimitsRaisePlainErrors) {
  ParseLimits small_input;
  // The source below is 16 bytes long, tags included, and so passes this limit.
  small_input.max_input_bytes = 10;
  try {
    ParseHtml("<p>eleven ch</p>", small_input);
    FAIL() << "no error";
  } catch (const HtmlError& e) {
    EXPECT_STREQ(e.what(), "The text is too large to remove its HTML");
  }

  ParseLimits small_memory;
  small_memory.max_memory_bytes = 4 << 20;
  EXPECT_NO_THROW(ParseHtml("<p>short</p>", small_memory));
  try {
    // The source is 13 * 200,000 = 2.6 million bytes, less than the limit of 4 MiB, so it is the
    // memory taken by parsing that runs out, not the size of the input.
    ParseHtml(Repeat("<p>paragraph ", 200'000), small_memory);
    FAIL() << "no error";
  } catch (const HtmlError& e) {
    EXPECT_STREQ(e.what(), "Not enough memory to remove the HTML of the text");
  }
}

// The shortcut for markup-free sources must give exactly what a parse gives.
TEST(PlainTextTest, AgreesWithTheParser) {
  // The long way round: code page to UTF-8, full parse, and back to the code page.
  const auto parsed = [](const Text& source) {
    return cp1251::FromUtf8(HtmlToUtf8Text(cp1251::ToUtf8(source)));
  };
  std::string every_plain_byte;
  // Gathers each byte that IsPlainText accepts, set between an "x" and a space so that every one
  // is tried inside a line. The count starts at 1 because NUL is refused, as checked below.
  for (int byte = 1; byte < 256; ++byte) {
    const std::string one(1, static_cast<char>(byte));
    if (IsPlainText(one)) every_plain_byte += "x" + one + " ";
  }
  const Text cases[] = {
      "",
      " \r\n\t\f ",
      "  Первая строка\r\nвторая\r\n\r\n\tтретья  ",
      "a\xA0\xA0" "b \xA0 c\xA0",
      "\xA0lead and trail\xA0",
      "\xAB\xC5\xEB\xEA\xE0\xBB \x97 \xB9 5 > 4; \"quoted\" 'single'",
      "a\rb\r\n\r\nc\n\rd",
      every_plain_byte,
  };
  for (const Text& source : cases) {
    // The shortcut is compared only for sources that IsPlainText accepts; a refusal ends the test
    // here.
    ASSERT_TRUE(IsPlainText(source)) << source;
    EXPECT_EQ(PlainInnerText(source), parsed(source)) << source;
  }
  // One refused character each: the two that open markup, then NUL, a byte cp1251 leaves
  // unassigned, and two control characters. The length 3 keeps the NUL from ending its string.
  for (const Text& markup : {Text("a<b"), Text("a&amp;"), Text("a\0b", 3), Text("a\x98"),
                             Text("a\x7F"), Text("a\x0B")}) {
    EXPECT_FALSE(IsPlainText(markup)) << markup;
  }
}

// Each source leaves something open or closes what it never opened. If parser state outlived a
// call, the unclosed script would swallow the "c" of the next one.
TEST(HtmlToTextTest, EachCallParsesItsOwnDocument) {
  EXPECT_EQ(HtmlToText("<p>a"), "a");
  EXPECT_EQ(HtmlToText("b</p>"), "b");
  EXPECT_EQ(HtmlToText("<script>"), "");
  EXPECT_EQ(HtmlToText("c"), "c");
}

}  // namespace
}  // namespace html
