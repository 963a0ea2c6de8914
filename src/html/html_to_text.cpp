#include "html/html_to_text.h"

#include "html/html_document.h"
#include "html/inner_text.h"
#include "html/plain_text.h"
#include "text/cp1251.h"

namespace html {

std::string HtmlToUtf8Text(std::string utf8_source) {
  const HtmlDocument document = ParseHtml(std::move(utf8_source));
  return InnerText(document.body());
}

Text HtmlToText(const Text& source) {
  if (IsPlainText(source)) return PlainInnerText(source);
  return cp1251::FromUtf8(HtmlToUtf8Text(cp1251::ToUtf8(source)));
}

bool GumboHtmlConverter::IsPlainText(std::string_view source) const {
  return html::IsPlainText(source);
}

}  // namespace html
