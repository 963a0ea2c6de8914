// HTML to text: the plain text that a browser shows of a document's body,
// computed from a Text (Windows-1251) parsed as a full HTML5 document.
//
// Each call parses a document of its own; nothing is kept between calls.
// Line breaks in the result are CR LF. Errors are thrown as HtmlError, whose
// what() is the message users read: a source too large to convert, or not
// enough memory for its tree. Any other input converts, however malformed or
// deeply nested, in time linear in its length.

#ifndef VARNOLT_HTML_HTML_TO_TEXT_H_
#define VARNOLT_HTML_HTML_TO_TEXT_H_

#include <stdexcept>
#include <string>

#include "engine/udShingles.h"

namespace html {

using udShingles::Text;

class HtmlError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Whether this build can remove HTML. A build without the HTML parser (gumbo)
// still has the functions below, and they throw HtmlError(kCannotRemoveHtml).
inline constexpr bool kCanRemoveHtml = VARNOLT_CAN_REMOVE_HTML != 0;
inline constexpr char kCannotRemoveHtml[] = "This build cannot remove HTML; use --no-html.";
inline constexpr char kTooLargeForHtml[] = "The text is too large to remove its HTML";

// Returns the inner text of the body of `source` as a Text: characters that
// Windows-1251 lacks become their best-fit character or '?'. A document
// without a body (a frameset) gives the empty Text.
Text HtmlToText(const Text& source);

// HtmlToText, and in `map` where each run of the text came from in `source`:
// the text of a character reference stands for the whole reference, and a
// passage of the text may cover markup of the source.
// Throws HtmlError(kTooLargeForHtml) for a source of 4 GiB or more, whose
// offsets the map cannot hold.
Text HtmlToTextWithSources(const Text& source, udShingles::SourceMap& map);

// The same conversion for a UTF-8 source, giving UTF-8 (no code-page step).
std::string HtmlToUtf8Text(std::string utf8_source);

// The converter that CompareTexts uses for its HTML step.
class GumboHtmlConverter final : public udShingles::HtmlConverter {
 public:
  Text HtmlToText(const Text& source) const override { return html::HtmlToText(source); }
  Text HtmlToTextWithSources(const Text& source, udShingles::SourceMap& map) const override {
    return html::HtmlToTextWithSources(source, map);
  }
  bool IsPlainText(std::string_view source) const override;
};

}  // namespace html

#endif  // VARNOLT_HTML_HTML_TO_TEXT_H_
