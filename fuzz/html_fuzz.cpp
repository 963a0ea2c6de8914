// Fuzzes HtmlToText on any bytes; checks the nesting guard against an
// unguarded parse (with a tiny depth limit the guard removes tags everywhere,
// yet no visible character may be lost); and checks the shortcut for
// markup-free sources against a parse of the same source.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "html/html_document.h"
#include "html/html_to_text.h"
#include "html/inner_text.h"
#include "html/plain_text.h"
#include "text/cp1251.h"

namespace {

std::array<std::size_t, 256> VisibleByteCounts(const std::string& text) {
  std::array<std::size_t, 256> counts{};
  for (unsigned char c : text) {
    if (c > ' ') ++counts[c];
  }
  return counts;
}

std::string TextWith(const std::string& source, std::size_t depth) {
  html::ParseLimits limits;
  limits.nesting = {depth, depth};
  return html::InnerText(html::ParseHtml(source, limits).body());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string source(reinterpret_cast<const char*>(data), size);
  html::HtmlToText(source);
  if (html::IsPlainText(source) &&
      html::PlainInnerText(source) != cp1251::FromUtf8(html::HtmlToUtf8Text(cp1251::ToUtf8(source)))) {
    std::abort();
  }

  const auto unguarded = VisibleByteCounts(TextWith(source, 1'000'000));
  const auto guarded = VisibleByteCounts(TextWith(source, 3));
  for (std::size_t c = 0; c < 256; ++c) {
    if (guarded[c] < unguarded[c]) std::abort();
  }
  return 0;
}
