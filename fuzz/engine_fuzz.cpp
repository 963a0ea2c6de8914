// Checks the engine's fast comparison against the literal one, shingle
// strings compared one by one, on random texts and options. Any difference
// in N, M or the percent aborts. FindMatches is checked too: both directions
// against the literal route, its matched words (the words inside its
// passages) against the words the literal route finds in found shingles,
// every span within its text, and its two-thread road against its one-thread
// road; with the HTML step, against the score through the same converter,
// spans within the HTML source.
//
// Input bytes become text through a small table of letters, words and
// separators (Cyrillic and Latin, both cases, stop words, CR and LF) so that
// shingles repeat and match often; the byte 0xFF passes the next byte through
// as it stands.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "engine/matches.h"
#include "engine/percent.h"
#include "engine/udShingles.h"
#include "html/html_to_text.h"

namespace {

using udShingles::Text;

// Windows-1251 tokens.
constexpr std::array<std::string_view, 24> kTokens = {
    "\xE0",          // а
    "\xE1",          // б
    "\xC0",          // А
    "\xE2",          // в (a stop word)
    "\xE8",          // и (a stop word)
    "\xF1",          // с (a stop word)
    "\xB8",          // ё
    "\xA8",          // Ё
    "\xEF\xEE\xE4",  // под (a stop word)
    "\xEC\xE0\xEC\xE0",  // мама
    "a",
    "b",
    "B",
    "c",
    "_",
    "1",
    " ",
    " ",
    " ",
    "\r",
    "\n",
    "\r\n",
    ".",
    "\xBF",  // ї, a separator
};

Text MakeText(std::string_view bytes) {
  Text text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(bytes[i]);
    if (byte == 0xFF && i + 1 < bytes.size()) {
      text += bytes[++i];
    } else {
      text += kTokens[byte % kTokens.size()];
    }
  }
  return text;
}

udShingles::Comparison CompareLiterally(const Text& left, const Text& right,
                                        const udShingles::CompareOptions& options) {
  udShingles::WordList left_shingles, right_shingles;
  udShingles::BuildShingles(udShingles::PrepareWords(left, options, nullptr), left_shingles,
                            options.shingle_length);
  udShingles::BuildShingles(udShingles::PrepareWords(right, options, nullptr), right_shingles,
                            options.shingle_length);
  udShingles::Comparison result;
  result.left_shingles = left_shingles.Count();
  result.found = udShingles::CountCommonShingles(left_shingles, right_shingles);
  result.percent = udShingles::ExtendedPercent(result.found, result.left_shingles);
  return result;
}

void Report(const char* what, std::uint64_t fast, std::uint64_t literal) {
  std::fprintf(stderr, "%s differs: fast %llu, literal %llu\n", what,
               static_cast<unsigned long long>(fast), static_cast<unsigned long long>(literal));
}

bool SameFigures(const udShingles::Comparison& a, const udShingles::Comparison& b) {
  return a.left_shingles == b.left_shingles && a.found == b.found && a.percent == b.percent;
}

// The number of words of `text` that lie in a shingle found on the other
// side, by the literal route.
std::uint64_t MatchedWordsLiterally(const Text& text, const Text& other,
                                    const udShingles::CompareOptions& options) {
  const udShingles::WordList words = udShingles::PrepareWords(text, options, nullptr);
  udShingles::WordList shingles, other_shingles;
  udShingles::BuildShingles(words, shingles, options.shingle_length);
  udShingles::BuildShingles(udShingles::PrepareWords(other, options, nullptr), other_shingles,
                            options.shingle_length);
  if (options.shingle_length < 1) return 0;
  const auto length = static_cast<std::size_t>(options.shingle_length);
  std::vector<bool> matched(words.Count(), false);
  for (std::size_t i = 0; i < shingles.Count(); ++i) {
    const auto& candidates = other_shingles.items();
    if (std::find(candidates.begin(), candidates.end(), shingles.Get(i)) == candidates.end()) continue;
    const std::size_t end = words.Count() <= length ? words.Count() : i + length;
    for (std::size_t k = i; k < end; ++k) matched[k] = true;
  }
  return static_cast<std::uint64_t>(std::count(matched.begin(), matched.end(), true));
}

bool WithinText(const udShingles::SourceSpan& span, const Text& text) {
  return span.begin <= span.end && span.end <= text.size();
}

// The words inside the passages, or -1 when a span leaves its text.
std::int64_t WordsInPassages(const std::vector<udShingles::Passage>& passages, const Text& text,
                             const Text& other, const udShingles::CompareOptions& options) {
  std::int64_t words = 0;
  for (const udShingles::Passage& passage : passages) {
    if (!WithinText(passage.span, text) || !WithinText(passage.counterpart, other)) return -1;
    const Text inside = text.substr(passage.span.begin, passage.span.end - passage.span.begin);
    words += static_cast<std::int64_t>(udShingles::PrepareWords(inside, options, nullptr).Count());
  }
  return words;
}

bool SameMatches(const udShingles::Matches& a, const udShingles::Matches& b) {
  return SameFigures(a.left_in_right, b.left_in_right) && SameFigures(a.right_in_left, b.right_in_left) &&
         a.distinct_common == b.distinct_common && a.distinct_union == b.distinct_union &&
         a.left_passages == b.left_passages && a.right_passages == b.right_passages;
}

// Checks FindMatches without the HTML step against the literal route.
void CheckMatches(const Text& left, const Text& right, const udShingles::CompareOptions& options,
                  const udShingles::Comparison& literal) {
  const udShingles::Matches matches = udShingles::FindMatches(left, right, options, nullptr);
  if (!SameMatches(matches, udShingles::FindMatches(left, right, options, nullptr,
                                                    udShingles::MatchThreads::kAlwaysTwo))) {
    std::fprintf(stderr, "FindMatches on two threads differs from one: stop words %d, truncate %d, L %d\n",
                 options.drop_stop_words, options.truncate_words, static_cast<int>(options.shingle_length));
    std::abort();
  }
  const udShingles::Comparison swapped = CompareLiterally(right, left, options);
  const std::int64_t left_words = WordsInPassages(matches.left_passages, left, right, options);
  const std::int64_t right_words = WordsInPassages(matches.right_passages, right, left, options);
  const auto left_literal = static_cast<std::int64_t>(MatchedWordsLiterally(left, right, options));
  const auto right_literal = static_cast<std::int64_t>(MatchedWordsLiterally(right, left, options));
  if (SameFigures(matches.left_in_right, literal) && SameFigures(matches.right_in_left, swapped) &&
      left_words == left_literal && right_words == right_literal) {
    return;
  }
  std::fprintf(stderr, "FindMatches: stop words %d, truncate %d, L %d\n", options.drop_stop_words,
               options.truncate_words, static_cast<int>(options.shingle_length));
  Report("left M", matches.left_in_right.found, literal.found);
  Report("right M", matches.right_in_left.found, swapped.found);
  Report("left matched words (-1: a span leaves its text)", static_cast<std::uint64_t>(left_words),
         static_cast<std::uint64_t>(left_literal));
  Report("right matched words", static_cast<std::uint64_t>(right_words),
         static_cast<std::uint64_t>(right_literal));
  std::abort();
}

// Checks FindMatches with the HTML step against the score through the same
// converter; its spans must lie within the HTML sources.
void CheckMatchesInHtml(const Text& left, const Text& right, udShingles::CompareOptions options) {
  options.drop_html = true;
  const html::GumboHtmlConverter converter;
  const udShingles::Matches matches = udShingles::FindMatches(left, right, options, &converter);
  const udShingles::Comparison score = udShingles::CompareTextsInDetail(left, right, options, &converter);
  const udShingles::Comparison swapped = udShingles::CompareTextsInDetail(right, left, options, &converter);
  // The map's text is the converter's text, and its runs lie in order
  // within the text and the source.
  bool within = true;
  for (const Text* source : {&left, &right}) {
    udShingles::SourceMap map;
    const Text text = html::HtmlToTextWithSources(*source, map);
    within = within && text == html::HtmlToText(*source);
    std::size_t text_at = 0;
    for (const udShingles::SourceRun& run : map) {
      within = within && run.text_begin >= text_at && run.text_begin + run.text_length <= text.size() &&
               run.source_begin + run.source_length <= source->size();
      text_at = run.text_begin + run.text_length;
    }
  }
  for (const udShingles::Passage& passage : matches.left_passages) {
    within = within && WithinText(passage.span, left) && WithinText(passage.counterpart, right);
  }
  for (const udShingles::Passage& passage : matches.right_passages) {
    within = within && WithinText(passage.span, right) && WithinText(passage.counterpart, left);
  }
  if (within && SameFigures(matches.left_in_right, score) && SameFigures(matches.right_in_left, swapped)) {
    return;
  }
  std::fprintf(stderr, "FindMatches with HTML: maps and spans within the texts %d, L %d\n", within,
               static_cast<int>(options.shingle_length));
  Report("left M", matches.left_in_right.found, score.found);
  Report("right M", matches.right_in_left.found, swapped.found);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  udShingles::CompareOptions options;
  options.drop_html = false;
  options.drop_stop_words = input.ConsumeBool();
  options.truncate_words = input.ConsumeBool();
  // Lengths below 1 are cheap to form literally while |L| stays small.
  options.shingle_length = input.ConsumeIntegralInRange<std::int32_t>(-2, 8);
  const bool html_step = input.ConsumeBool();
  const Text left = MakeText(input.ConsumeRandomLengthString());
  const Text right = MakeText(input.ConsumeRemainingBytesAsString());

  const udShingles::Comparison fast =
      udShingles::CompareTextsInDetail(left, right, options, nullptr);
  const udShingles::Comparison literal = CompareLiterally(left, right, options);
  if (SameFigures(fast, literal)) {
    if (html_step && html::kCanRemoveHtml) {
      CheckMatchesInHtml(left, right, options);
    } else {
      CheckMatches(left, right, options, literal);
    }
    return 0;
  }
  std::fprintf(stderr, "stop words %d, truncate %d, L %d\n", options.drop_stop_words,
               options.truncate_words, static_cast<int>(options.shingle_length));
  Report("N", fast.left_shingles, literal.left_shingles);
  Report("M", fast.found, literal.found);
  Report("percent", static_cast<std::uint64_t>(fast.percent),
         static_cast<std::uint64_t>(literal.percent));
  std::abort();
}
