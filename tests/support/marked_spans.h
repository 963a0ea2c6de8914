// Test helper: shows where passages lie by writing a text with [ and ]
// around each span, readable in a failure message.

#ifndef VARNOLT_TESTS_SUPPORT_MARKED_SPANS_H_
#define VARNOLT_TESTS_SUPPORT_MARKED_SPANS_H_

#include <string>
#include <vector>

#include "engine/matches.h"
#include "text/cp1251.h"

// `text` (Windows-1251) as UTF-8 with [ and ] around each span (in order,
// not overlapping).
inline std::string Marked(const std::string& text, const std::vector<udShingles::SourceSpan>& spans) {
  std::string marked;
  std::size_t at = 0;
  for (const udShingles::SourceSpan& span : spans) {
    marked += text.substr(at, span.begin - at) + "[" + text.substr(span.begin, span.end - span.begin) + "]";
    at = span.end;
  }
  return cp1251::ToUtf8(marked + text.substr(at));
}

inline std::vector<udShingles::SourceSpan> SpansOf(const std::vector<udShingles::Passage>& passages) {
  std::vector<udShingles::SourceSpan> spans;
  for (const udShingles::Passage& passage : passages) spans.push_back(passage.span);
  return spans;
}

// Each passage's counterpart, marked in the other text.
inline std::vector<std::string> CounterpartsOf(const std::vector<udShingles::Passage>& passages,
                                               const std::string& other) {
  std::vector<std::string> marked;
  for (const udShingles::Passage& passage : passages) marked.push_back(Marked(other, {passage.counterpart}));
  return marked;
}

#endif  // VARNOLT_TESTS_SUPPORT_MARKED_SPANS_H_
