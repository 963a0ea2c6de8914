// The HTML step of a build without the HTML parser: every call is refused.

#include "html/html_to_text.h"

namespace html {

std::string HtmlToUtf8Text(std::string) { throw HtmlError(kCannotRemoveHtml); }

Text HtmlToText(const Text&) { throw HtmlError(kCannotRemoveHtml); }

Text HtmlToTextWithSources(const Text&, udShingles::SourceMap&) {
  throw HtmlError(kCannotRemoveHtml);
}

}  // namespace html
