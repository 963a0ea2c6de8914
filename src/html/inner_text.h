// The inner text of a parsed HTML body: the text a browser shows of it, with
// no author style sheets, computed by an iterative walk of gumbo's tree.
//
// Input and output are UTF-8. Every line break in the result is CR LF; runs of
// white space collapse to one space, which is dropped next to line breaks;
// hidden elements (script, style, head content, elements with a `hidden`
// attribute, ...) give nothing; images, form controls and other replaced
// elements give no text but stand on their line like a word, so the spaces
// beside them stay; blocks and paragraphs start new lines, table
// cells are separated by TAB and rows by CR LF, preformatted text keeps its
// spaces and line breaks, and a non-breaking space comes out as a space.
// Nesting depth is bounded only by memory: the walk keeps its own stack.

#ifndef VARNOLT_HTML_INNER_TEXT_H_
#define VARNOLT_HTML_INNER_TEXT_H_

#include <string>
#include <string_view>

#include <gumbo.h>

#include "html/text_origins.h"

namespace html {

// What of a tree shows in its text.
enum class Shown {
  // What a browser shows.
  kAsInBrowsers,
  // All text but raw text (script, style, ...): that of hidden elements,
  // templates, closed details, options and fallback content too. For a tree
  // the nesting guard restructured, which may hide what the whole source
  // shows.
  kAllButRawText,
};

// Returns the inner text of the children of `body` (the body's own box adds no
// line breaks). A null `body` gives the empty string. `source` is the buffer
// the tree was parsed from, whose size the text is given room for. With
// `origins`, also gives where each run of text came from in `source`.
std::string InnerText(const GumboNode* body, std::string_view source = {},
                      Shown shown = Shown::kAsInBrowsers, TextOrigins* origins = nullptr);

}  // namespace html

#endif  // VARNOLT_HTML_INNER_TEXT_H_
