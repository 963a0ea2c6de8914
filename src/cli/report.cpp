/*
 * Streams an HTML page front to back: policy and style, a list when there are several comparisons,
 * a section for each comparison, then the script. Text from outside reaches the page through
 * WriteEscaped, paths after PathText has repaired them and texts after conversion from
 * Windows-1251. Three parts must agree on how characters are counted: WriteTextPiece, which turns
 * each CR LF into one line feed, PageOffsets, which converts positions on that basis, and the
 * script, which walks the page's text nodes by those positions. The list and the sections likewise
 * share the "c" plus number anchors.
 */
#include "cli/report.h"

#include <algorithm>
#include <numeric>
#include <ostream>
#include <string_view>

#include "cli/match_output.h"
#include "text/cp1251.h"
#include "text/utf8.h"

namespace cli {
namespace {

using udShingles::Passage;
using udShingles::Text;

// The last three rules replace a script for switching views. Under body.many each pair is hidden
// until the address fragment names its id, and the list is hidden while a pair is shown. The
// pre-wrap in .text keeps the line feeds and runs of spaces of the loaded text visible.
constexpr std::string_view kStyle = R"css(
body{margin:0;font:15px/1.45 "PT Sans","DejaVu Sans",sans-serif;color:#222;background:#f4f4f1}
header,section{padding:10px 18px}
h1{font-size:20px;margin:0 0 6px}
h2{font-size:15px;margin:0 0 4px;overflow-wrap:anywhere}
table{border-collapse:collapse}
th,td{text-align:left;padding:2px 14px 2px 0;vertical-align:top}
td{overflow-wrap:anywhere}
.list td.number,.list th+th{text-align:right}
.columns{display:flex;gap:14px;margin-top:8px}
.column{flex:1;min-width:0}
.text{height:calc(100vh - 90px);min-height:240px;overflow:auto;background:#fff;
  white-space:pre-wrap;overflow-wrap:anywhere;border:1px solid #bbb;padding:6px 10px}
mark{background:#ffe083;color:inherit;cursor:pointer}
mark:hover{background:#ffd040}
::highlight(counterpart){background:#e8731c;color:#fff}
.many .pair{display:none}
.many .pair:target{display:block}
.many:has(.pair:target) .list{display:none}
)css";

// A click on a passage scrolls the other text to the counterpart named by the
// passage's data-to, "BEGIN END" in characters of that text's content.
constexpr std::string_view kScript = R"js(
'use strict';
function position(root, offset) {
  const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (offset <= node.length) return [node, offset];
    offset -= node.length;
  }
  return [root, root.childNodes.length];
}
function flash(range) {
  if (!window.CSS || !CSS.highlights) {
    getSelection().removeAllRanges();
    getSelection().addRange(range);
    return;
  }
  CSS.highlights.set('counterpart', new Highlight(range));
  clearTimeout(flash.timer);
  flash.timer = setTimeout(() => CSS.highlights.delete('counterpart'), 1500);
}
document.addEventListener('click', (event) => {
  const mark = event.target.closest('mark[data-to]');
  if (!mark) return;
  const texts = mark.closest('.pair').querySelectorAll('.text');
  const other = texts[texts[0].contains(mark) ? 1 : 0];
  const [begin, end] = mark.dataset.to.split(' ').map(Number);
  const range = document.createRange();
  range.setStart(...position(other, begin));
  range.setEnd(...position(other, end));
  other.scrollTop += range.getBoundingClientRect().top - other.getBoundingClientRect().top -
                     other.clientHeight / 3;
  flash(range);
});
)js";

// The SHA-256 digests of kStyle and kScript, base64: the page's policy allows
// these two and nothing else. After an edit of either, take the new digest
// from the browser's complaint or from
// `printf %s "$TEXT" | openssl dgst -sha256 -binary | base64`.
constexpr std::string_view kStyleDigest = "UI5p3SnsyFjG5HdtFgULYRNlxJtvQ5Xkl7QBWsPXHmA=";
constexpr std::string_view kScriptDigest = "k0U3pOfzj0Q4OdLUXiy5qmFMAabytyhgBlZT/fL5RfI=";

// Writes `text` (UTF-8) escaped for an element's content or an attribute.
void WriteEscaped(std::ostream& out, std::string_view text) {
  // Start of the stretch not yet written. Ordinary characters only extend it, so they go out in
  // runs: for a<b the loop writes "a" and the entity, and the final write adds "b".
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::string_view entity;
    switch (text[i]) {
      case '&': entity = "&amp;"; break;
      case '<': entity = "&lt;"; break;
      case '>': entity = "&gt;"; break;
      case '"': entity = "&quot;"; break;
      case '\'': entity = "&#39;"; break;
      // Continues the for loop, not just the switch, so the write below runs only when an entity
      // was chosen.
      default: continue;
    }
    out << text.substr(start, i - start) << entity;
    start = i + 1;
  }
  // When the last character was escaped, start equals the size, and substr then gives an empty
  // view, not an exception.
  out << text.substr(start);
}

// A path as UTF-8, with U+FFFD for bytes that are not well-formed.
std::string PathText(std::string_view path) {
  std::string out;
  for (std::size_t i = 0; i < path.size();) {
    const std::size_t length = utf8::SequenceLength(path, i);
    // Zero means no well-formed sequence starts here. Stepping a single byte guarantees progress
    // and lets the next byte be tried as a start, so two stray bytes in a row give two U+FFFD.
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(path, i, length);
      i += length;
    }
  }
  return out;
}

void WritePath(std::ostream& out, std::string_view path) { WriteEscaped(out, PathText(path)); }

// A piece of a loaded text as the page holds it: UTF-8, with CR LF as the line
// feed that the browser would make of it anyway.
void WriteTextPiece(std::ostream& out, std::string_view cp1251_text) {
  const std::string utf8 = cp1251::ToUtf8(cp1251_text);
  std::string_view rest = utf8;
  // Each round writes what precedes a CR LF, then one line feed, and drops the pair from rest. The
  // pair must lie within one piece to be recognised, so a cut between CR and LF would put the page
  // out of step with PageOffsets.
  for (std::size_t end; (end = rest.find("\r\n")) != std::string_view::npos;) {
    WriteEscaped(out, rest.substr(0, end));
    out << '\n';
    rest.remove_prefix(end + 2);
  }
  WriteEscaped(out, rest);
}

// Where a character of a loaded text lies in the page's copy of it, in which
// every CR LF is one character and each Windows-1251 character one UTF-16 unit,
// as the script counts them.
class PageOffsets {
 public:
  explicit PageOffsets(std::string_view text) {
    // Searching left to right leaves line_breaks_ in ascending order, which the binary search in
    // Of relies on.
    for (std::size_t i = text.find("\r\n"); i != std::string_view::npos;
         i = text.find("\r\n", i + 2)) {
      line_breaks_.push_back(i);
    }
  }

  std::size_t Of(std::size_t offset) const {
    // Counts the breaks that start strictly before offset, each of which shrinks by one character
    // on the page. In "ab", CR LF, "cd" the break starts at 2: offset 2 stays 2, while offset 4,
    // the "c", becomes 3.
    const auto before = std::lower_bound(line_breaks_.begin(), line_breaks_.end(), offset);
    return offset - static_cast<std::size_t>(before - line_breaks_.begin());
  }

 private:
  std::vector<std::size_t> line_breaks_;  // where each CR LF starts
};

// Passages must be in text order and must not overlap, since each gap is measured from the end of
// the previous one. The offsets in `other` are those of the opposite text, because data-to points
// there.
void WriteColumn(std::ostream& out, std::string_view path, std::string_view text,
                 const std::vector<Passage>& passages, const PageOffsets& other) {
  out << "<div class=\"column\"><h2>";
  WritePath(out, path);
  out << "</h2><div class=\"text\">";
  std::size_t done = 0;
  for (const Passage& passage : passages) {
    WriteTextPiece(out, text.substr(done, passage.span.begin - done));
    out << "<mark data-to=\"" << other.Of(passage.counterpart.begin) << ' '
        << other.Of(passage.counterpart.end) << "\">";
    WriteTextPiece(out, text.substr(passage.span.begin, passage.span.end - passage.span.begin));
    out << "</mark>";
    done = passage.span.end;
  }
  // The tail after the last passage, or the whole text when there are no passages.
  WriteTextPiece(out, text.substr(done));
  out << "</div></div>";
}

// "0.4286" as Russian writes it.
std::string RussianResemblance(const udShingles::Matches& matches) {
  std::string number = Resemblance(matches);
  std::replace(number.begin(), number.end(), '.', ',');
  return number;
}

// The label is written unescaped, so it must be free of markup characters, as the literals passed
// here are.
void WriteShare(std::ostream& out, std::string_view label, const udShingles::Comparison& c) {
  out << "<tr><th>" << label << "</th><td>" << c.percent << " % (найдено " << c.found
      << " из " << c.left_shingles << " шинглов)</td></tr>";
}

void WriteComparison(std::ostream& out, const Report& report, const PageOffsets& left_offsets,
                     const ReportComparison& comparison, std::size_t number, bool many) {
  const udShingles::Matches& matches = comparison.matches;
  // This id is the target of the link in WriteList, and number counts from 1 in command-line
  // order.
  out << "<section class=\"pair\" id=\"c" << number << "\">";
  // An empty fragment matches no section, so the style hides the pair and shows the list again.
  if (many) out << "<p><a href=\"#\">← К списку</a></p>";
  out << "<table class=\"figures\"><tr><th>Левый текст</th><td>";
  WritePath(out, report.left_path);
  out << "</td></tr><tr><th>Правый текст</th><td>";
  WritePath(out, comparison.right_path);
  out << "</td></tr>";
  WriteShare(out, "Левый текст в правом", matches.left_in_right);
  WriteShare(out, "Правый текст в левом", matches.right_in_left);
  out << "<tr><th>Сходство</th><td>" << RussianResemblance(matches)
      << " (доля общих среди всех разных шинглов)</td></tr><tr><th>Длина шингла</th><td>"
      << report.shingle_length << "</td></tr></table><div class=\"columns\">";
  // The offsets are crossed: marks in the left column need positions in the right text, and the
  // reverse. The left column also has to come first, as the script tells the sides apart by their
  // order within the pair.
  WriteColumn(out, report.left_path, report.left, matches.left_passages,
              PageOffsets(comparison.right));
  WriteColumn(out, comparison.right_path, comparison.right, matches.right_passages,
              left_offsets);
  out << "</div></section>\n";
}

// The RIGHTs by percent, highest first; equal ones in command-line order.
std::vector<std::size_t> ByPercent(const std::vector<ReportComparison>& comparisons) {
  // Sorts indices, not the comparisons, which hold whole texts; the original index is also needed
  // for the anchor. Percents 40, 70, 70 give the order 1, 2, 0.
  std::vector<std::size_t> order(comparisons.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return comparisons[a].matches.left_in_right.percent >
           comparisons[b].matches.left_in_right.percent;
  });
  return order;
}

void WriteList(std::ostream& out, const Report& report) {
  out << "<section class=\"list\"><p>Левый текст: ";
  WritePath(out, report.left_path);
  out << ". Длина шингла: " << report.shingle_length
      << ".</p><table><thead><tr><th>Правый текст</th><th>Левый в правом, %</th>"
         "<th>Правый в левом, %</th><th>Сходство</th></tr></thead><tbody>";
  for (const std::size_t i : ByPercent(report.comparisons)) {
    const ReportComparison& comparison = report.comparisons[i];
    // Uses the index before sorting, because the sections are written in command-line order. If
    // the second RIGHT scores highest, the first row links to #c2.
    out << "<tr><td><a href=\"#c" << i + 1 << "\">";
    WritePath(out, comparison.right_path);
    out << "</a></td><td class=\"number\">" << comparison.matches.left_in_right.percent
        << "</td><td class=\"number\">" << comparison.matches.right_in_left.percent
        << "</td><td class=\"number\">" << RussianResemblance(comparison.matches)
        << "</td></tr>";
  }
  out << "</tbody></table></section>\n";
}

}  // namespace

// Write errors are not checked here; they stay in the state of the stream, which the caller can
// test afterwards.
void WriteReport(std::ostream& out, const Report& report) {
  const bool many = report.comparisons.size() > 1;
  out << "<!DOCTYPE html>\n<html lang=\"ru\"><head><meta charset=\"utf-8\">\n"
         "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
         "style-src 'sha256-"
      << kStyleDigest << "'; script-src 'sha256-" << kScriptDigest
      << "'\">\n<meta name=\"viewport\" content=\"width=device-width\">\n<title>Совпадения: ";
  WritePath(out, report.left_path);
  // The browser hashes exactly what stands between the tags, including the line feed that opens
  // the literal. Adding even a space around kStyle here, or around kScript below, would change the
  // digest and get the block refused.
  out << "</title>\n<style>" << kStyle << "</style>\n</head>\n<body"
      << (many ? " class=\"many\"" : "") << ">\n<header><h1>Совпадения текстов</h1></header>\n";
  if (many) WriteList(out, report);
  // The left text is the same in every comparison, so its line breaks are searched for once and
  // shared.
  const PageOffsets left_offsets(report.left);
  for (std::size_t i = 0; i < report.comparisons.size(); ++i) {
    WriteComparison(out, report, left_offsets, report.comparisons[i], i + 1, many);
  }
  out << "<script>" << kScript << "</script>\n</body></html>\n";
}

}  // namespace cli
