// The nesting guard: a single pass over an HTML source (UTF-8) that removes
// the start tags which would open elements beyond a depth limit, together
// with their end tags, before gumbo sees the source.
//
// gumbo's tree builder scans the stack of open elements and the list of
// active formatting elements for most tokens, so its time grows with the
// square of the nesting depth (100 000 nested div take over half a minute).
// Capping both keeps parsing linear in the source's length. Likewise each
// tag keeps only the attributes that decide what text shows, since gumbo
// compares every attribute of a tag with all the earlier ones (a formatting
// element, which the parser tells apart from others by all its attributes,
// carries one more with a hash of them), and CDATA
// sections become the text (or the comment) they stand for, since gumbo
// aborts on some of them.
//
// The guard follows the tokenizer of the HTML Standard (tags, attribute
// quoting, comments, raw text, script escapes, CDATA) so that it removes only
// real tags and never a character of text, and it follows the tree builder's
// main rules (implied end tags, scopes, foreign content, the reopening of
// formatting elements) to estimate the depth. Past the limits, removed
// elements no longer structure the text: their content joins the enclosing
// element, and content of a removed hidden element shows. Tags that decide
// whether text shows or how the rest is read (raw text, void elements, svg
// and math elements and their HTML islands, an HTML element right in a
// MathML one that holds text, the options of a kept select) are never
// removed, nor are the first block above a kept formatting element (its end
// tag may move the block out of a hidden element), tags that close kept
// elements, and the parts of a kept table; only past a long run of svg and
// math elements, one right in another, do svg and math tags go whatever they
// decide (see max_foreign_run). Inline elements that the repair of a
// removed formatting element reaches go whatever the depth, since the
// parser would take them off its stack unseen.
//
// Past the limits, the text may show more than the source does, never less.
// Where a tag went, the guarded parse may hide what the parse of the whole
// source shows (a repair it cannot follow moves a block out of a hidden
// element there, or another summary first in a closed details), so the
// guard tells so (`restructured`) and the text then shows all that the tree
// holds but raw text (see HtmlDocument::shown). From there on, a NUL that
// the whole source reads in svg or math, as U+FFFD, is written so, since the
// guarded parse may read it in HTML content, where the parser drops it; and
// an xmp or plaintext that the whole source reads as HTML gets a <p> before
// it, which ends any svg or math the guarded parse may still be in. An end
// tag that closes nothing goes, lest it close a kept element past one that
// went; while no start tag went, only deep down, as the guarded parse is
// then the whole source's.
//
// svg and math elements named like the HTML ones that set the parser's mode
// (tr, select, ...) get a name of their own at any depth: gumbo takes them
// for the HTML ones when it looks for its mode after a table ends, which no
// browser does, and then reads what follows by a table's rules, or aborts.
// Likewise "</>" goes, since gumbo garbles the name of the tag after it, and
// a numeric character reference past U+10FFFF, which gumbo may wrap round to
// NUL and so end its text, becomes the one of U+FFFD.

#ifndef VARNOLT_HTML_NESTING_GUARD_H_
#define VARNOLT_HTML_NESTING_GUARD_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gumbo.h>

namespace html {

struct NestingLimits {
  // Open elements, as Blink's parser also caps them.
  std::size_t max_depth = 512;
  // Formatting elements (b, i, a, font, ...) kept open or remembered for
  // reopening. The parser copies every remembered one, attributes and all,
  // into each new block, so broken pages cost memory in proportion to it;
  // removing them changes no text, as they are all inline.
  std::size_t max_formatting = 4;
  // svg and math elements open one right in another, above the nearest HTML
  // one (their HTML islands included, which are svg or math elements too).
  // gumbo looks through all of them for each end tag there, slower than
  // through HTML ones, so past this the guard removes even those that decide
  // how their content is read, which may then read otherwise. Real drawings
  // and formulas nest far less.
  std::size_t max_foreign_run = 64;
};

// A run of the guard's result copied unchanged from its source.
struct KeptRun {
  std::size_t result_begin;
  std::size_t source_begin;
  std::size_t length;
};

// Whether an svg or math element named `tag` is written with a name of its
// own.
bool IsRenamedInForeignContent(GumboTag tag);

// Where the numeric character reference at `amp` ("&#") in `text` ends, when
// it names a code point past U+10FFFF, which the guard writes as the
// reference of U+FFFD; nothing for any other.
std::optional<std::size_t> ReferencePastUnicodeEnd(std::string_view text, std::size_t amp);

// Returns `source` without the tags that would open elements past `limits`
// and without the attributes the text never reads (`source` itself when
// nothing has to go). With `kept_runs`, also gives the runs of the result
// copied from the source, in order; the rest of the result was written by the
// guard in place of what it removed. With `restructured`, also tells whether
// the guard removed a start tag or closed an element that the source leaves
// open: the parse of such a result may hide text that the source shows.
std::string LimitNesting(std::string source, const NestingLimits& limits = {},
                         std::vector<KeptRun>* kept_runs = nullptr,
                         bool* restructured = nullptr);

}  // namespace html

#endif  // VARNOLT_HTML_NESTING_GUARD_H_
