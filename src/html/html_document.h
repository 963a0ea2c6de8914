// A parsed HTML document: gumbo's tree of a full HTML5 document, built in an
// arena that the document owns and releases whole.
//
// gumbo 0.10.1 destroys its tree recursively and does not check allocation
// failures, so the tree is never destroyed node by node: every allocation of
// the parse comes from the arena, and running out of the arena's budget ends
// the parse with HtmlError. Before parsing, the nesting guard (nesting_guard.h)
// keeps the depth of open elements bounded, since gumbo's time grows with the
// square of that depth.
//
// Input is UTF-8; invalid bytes become U+FFFD. The document is movable, not
// copyable, and is used by one thread at a time.

#ifndef VARNOLT_HTML_HTML_DOCUMENT_H_
#define VARNOLT_HTML_HTML_DOCUMENT_H_

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gumbo.h>

#include "html/html_to_text.h"
#include "html/inner_text.h"
#include "html/nesting_guard.h"

namespace html {

// Bounds on one conversion; a Text beyond them raises HtmlError.
struct ParseLimits {
  std::size_t max_input_bytes = std::size_t{256} << 20;  // UTF-8 source
  std::size_t max_memory_bytes =
      sizeof(std::size_t) >= 8 ? std::size_t{8} << 30 : std::size_t{1} << 30;
  NestingLimits nesting;
};

class Arena;

class HtmlDocument {
 public:
  HtmlDocument(HtmlDocument&&) noexcept;
  HtmlDocument& operator=(HtmlDocument&&) noexcept;
  ~HtmlDocument();

  // The document's body element, or null when it has none (a frameset).
  const GumboNode* body() const { return body_; }
  // The buffer the tree was parsed from (the source after the nesting guard),
  // into which the tree's source positions point.
  std::string_view source() const { return *source_; }
  // What of the tree its text shows: all but raw text where the nesting
  // guard restructured the source, since the tree may then hide text that
  // the parse of the whole source shows.
  Shown shown() const { return shown_; }

 private:
  friend HtmlDocument ParseHtml(std::string utf8, const ParseLimits& limits,
                                std::vector<KeptRun>* kept_runs);
  HtmlDocument(std::unique_ptr<const std::string> source, std::unique_ptr<Arena> arena,
               const GumboOutput* output, Shown shown);

  // gumbo's tree points into the source, so its buffer must never move (a
  // short string would move with the document).
  std::unique_ptr<const std::string> source_;
  std::unique_ptr<Arena> arena_;
  const GumboNode* body_ = nullptr;
  Shown shown_ = Shown::kAsInBrowsers;
};

// Parses a UTF-8 source as a full document. With `kept_runs`, also gives the
// runs of the parsed buffer that the nesting guard copied from `utf8`.
// Throws HtmlError when the source or its tree exceeds `limits`.
HtmlDocument ParseHtml(std::string utf8, const ParseLimits& limits = {},
                       std::vector<KeptRun>* kept_runs = nullptr);

// The inner text of the document's body, showing what its tree shows (see
// HtmlDocument::shown); with `origins`, also where each run of it came from
// in the document's source.
std::string InnerText(const HtmlDocument& document, TextOrigins* origins = nullptr);

// Parses a Text (Windows-1251) as a full document, as ParseHtml does.
HtmlDocument LoadHtmlDocument(const Text& source);

}  // namespace html

#endif  // VARNOLT_HTML_HTML_DOCUMENT_H_
