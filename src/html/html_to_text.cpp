#include "html/html_to_text.h"

namespace html {

Text HtmlToText(const Text&) {
  throw HtmlError("HTML stripping is not built yet");
}

}  // namespace html
