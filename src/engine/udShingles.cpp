/*
 * Holds the word and shingle rules on plain strings, beside the entry points that turn two texts
 * into a percentage. The entry points do not run the list functions: they hand both sources to
 * CountFoundShingles, which works on word ids, and pass its two counts to ExtendedPercent.
 * PrepareWords does run the list functions, and the two routes must agree on every rule, so a
 * change to splitting, filtering or windows belongs in both. IsWordChar is shared, since the id
 * route builds its letter table from it.
 */
#include "engine/udShingles.h"

#include <algorithm>
#include <stdexcept>

#include "engine/both_sides.h"
#include "engine/percent.h"
#include "engine/shingle_matcher.h"
#include "text/cp1251.h"

namespace udShingles {
namespace {

constexpr char kCR = '\r';
constexpr char kLF = '\n';

// The joined list with leading and trailing characters of code 32 or less
// removed.
Text WholeListShingle(const WordList& words) {
  const Text joined = words.Joined();
  const auto is_blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  const auto first = std::find_if_not(joined.begin(), joined.end(), is_blank);
  // The reverse search's base() is one past the last kept character. For the words "ab" and "c"
  // the result is "ab\r\nc": only the outer line break goes. With nothing but blanks, `first` is
  // the end and `last` the beginning, so the test below yields an empty Text.
  const auto last = std::find_if_not(joined.rbegin(), joined.rend(), is_blank).base();
  return first < last ? Text(first, last) : Text();
}

Text LowercasedCopy(const Text& text) {
  Text lowered = text;
  cp1251::ToLowerInPlace(lowered);
  return lowered;
}

Text ConvertHtml(const Text& text, const HtmlConverter* html) {
  // Reached only when the HTML step is asked for, so a null converter is accepted as long as
  // drop_html is off.
  if (html == nullptr) throw std::runtime_error(kNoHtmlConverter);
  return html->HtmlToText(text);
}

Text ConvertHtmlIfAsked(const Text& text, const CompareOptions& options,
                        const HtmlConverter* html) {
  return options.drop_html ? ConvertHtml(text, html) : text;
}

}  // namespace

// Windows-1251 bytes of "абвгдеёжзийклмнопрстуфхцчшщъьыэюя", then the digits,
// the small Latin letters and the underscore.
const std::string_view WordChars =
    "\xE0\xE1\xE2\xE3\xE4\xE5\xB8\xE6\xE7\xE8\xE9\xEA\xEB\xEC\xED\xEE\xEF"
    "\xF0\xF1\xF2\xF3\xF4\xF5\xF6\xF7\xF8\xF9\xFA\xFC\xFB\xFD\xFE\xFF"
    "1234567890qwertyuiopasdfghjklzxcvbnm_";

// в и для с о или на об по над где как под у
const std::array<std::string_view, 14> StopWords = {
    "\xE2",     "\xE8",         "\xE4\xEB\xFF", "\xF1",         "\xEE",
    "\xE8\xEB\xE8", "\xED\xE0", "\xEE\xE1",     "\xEF\xEE",     "\xED\xE0\xE4",
    "\xE3\xE4\xE5", "\xEA\xE0\xEA", "\xEF\xEE\xE4", "\xF3",
};

void WordList::Delete(std::size_t index) {
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
}

void WordList::RemoveIf(const std::function<bool(const Text&)>& predicate) {
  std::erase_if(items_, predicate);
}

Text WordList::Joined() const {
  Text joined;
  for (const Text& item : items_) {
    joined += item;
    joined += "\r\n";
  }
  return joined;
}

bool IsWordChar(char c) {
  // WordChars lists small letters only, so lowering `c` first makes capitals count as word
  // characters too.
  const auto lowered = static_cast<char>(cp1251::ToLower(static_cast<unsigned char>(c)));
  return WordChars.find(lowered) != std::string_view::npos;
}

void SplitWords(std::string_view text, WordList& words) {
  words.Clear();
  // One pass over the original text: a pair that only forms once another
  // pair is gone stays.
  Text joined;
  joined.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // "a\r\nb" becomes the one word "ab". "a\r\r\n\nb" loses its inner pair and keeps the outer CR
    // and LF, which then separate "a" from "b".
    if (text[i] == kCR && i + 1 < text.size() && text[i + 1] == kLF) {
      ++i;
    } else {
      joined.push_back(text[i]);
    }
  }
  Text word;
  for (char c : joined) {
    if (IsWordChar(c)) {
      word.push_back(c);
    } else if (!word.empty()) {
      words.Add(std::move(word));
      // A moved-from string has an unspecified value, so it is emptied before the next word
      // starts.
      word.clear();
    }
  }
  // A word that runs to the end of the text has no separator after it to trigger the Add above.
  if (!word.empty()) words.Add(std::move(word));
}

bool IsStopWord(std::string_view word) {
  return std::find(StopWords.begin(), StopWords.end(), word) != StopWords.end();
}

void RemoveStopWords(WordList& words) {
  // One stable compaction rather than a deletion per stop word, which would
  // make long texts quadratic; the result is the same.
  words.RemoveIf([](const Text& word) { return IsStopWord(word); });
}

std::size_t TruncatedLength(std::size_t length) {
  // Applying this twice is not the same as once: 7 characters become 6, and a second pass would
  // cut those to 3.
  if (length >= 7) return 6;
  if (length >= 4) return 3;
  if (length == 3) return 2;
  return length;
}

void TruncateWords(WordList& words) {
  for (std::size_t i = words.Count(); i-- > 0;) {
    const Text& word = words.Get(i);
    // substr builds a new Text before Set overwrites the entry that `word` refers to.
    words.Set(i, word.substr(0, TruncatedLength(word.size())));
  }
}

void BuildShingles(const WordList& words, WordList& shingles, std::int32_t shingle_length) {
  shingles.Clear();
  // Signed 64-bit arithmetic keeps lengths below 1 meaningful: 3 words and a length of -2 give 5
  // windows, each empty because the inner loop never runs.
  const auto count = static_cast<std::int64_t>(words.Count());
  if (count <= shingle_length) {
    shingles.Add(WholeListShingle(words));
    return;
  }
  for (std::int64_t start = 0; start < count - shingle_length; ++start) {
    Text shingle;
    for (std::int64_t k = 0; k < shingle_length; ++k) {
      shingle += words.Get(static_cast<std::size_t>(start + k));
      shingle += ' ';
    }
    shingles.Add(std::move(shingle));
  }
}

std::size_t CountCommonShingles(const WordList& a, const WordList& b) {
  std::size_t found = 0;
  for (const Text& shingle : a.items()) {
    const auto& right = b.items();
    // Each entry of `a` is looked up on its own, so duplicates count every time: {x, x, y} against
    // {x} gives 2. The cost is the product of the two list sizes.
    if (std::find(right.begin(), right.end(), shingle) != right.end()) ++found;
  }
  return found;
}

Comparison CompareSourcesInDetail(const WordSource& left, const WordSource& right,
                                  const CompareOptions& options) {
  const WordFilters filters{options.drop_stop_words, options.truncate_words};
  const ShingleCount count =
      CountFoundShingles(left, right, filters, options.shingle_length,
                         WorthTwoThreads(left.text.size(), right.text.size()));
  // CountFoundShingles reports at least one left shingle even for an empty text, which meets
  // ExtendedPercent's requirement of a total of 1 or more. Found comes first in that call: 2 of 3
  // gives 66.
  return {count.left_shingles, count.found, ExtendedPercent(count.found, count.left_shingles)};
}

Comparison CompareTextsInDetail(const Text& left, const Text& right,
                                const CompareOptions& options, const HtmlConverter* html) {
  if (!options.drop_html) return CompareSourcesInDetail(WordSource{left}, WordSource{right}, options);
  // The sources below only view these strings, so they must outlive the comparison. Each side
  // writes its own string, so the two conversions share no output.
  Text left_text, right_text;
  RunBothSides(
      WorthTwoThreads(left.size(), right.size()), [&] { left_text = ConvertHtml(left, html); },
      [&] { right_text = ConvertHtml(right, html); });
  return CompareSourcesInDetail(WordSource{left_text}, WordSource{right_text}, options);
}

int CompareTexts(const Text& left, const Text& right, bool drop_stop_words, bool truncate_words,
                 bool drop_html, std::int32_t shingle_length, const HtmlConverter* html) {
  // Positional initialization: the three flags are all bool, so reordering the fields of
  // CompareOptions would still compile and silently swap them.
  const CompareOptions options{drop_stop_words, truncate_words, drop_html, shingle_length};
  return CompareTextsInDetail(left, right, options, html).percent;
}

WordList PrepareWords(const Text& text, const CompareOptions& options,
                      const HtmlConverter* html) {
  WordList words;
  // SplitWords keeps the case it is given, so lowercasing has to come first for words to match
  // each other and the stop words.
  SplitWords(LowercasedCopy(ConvertHtmlIfAsked(text, options, html)), words);
  // Stop words must go before truncation, which would turn "надо" into the stop word "над" and
  // "для" into "дл", which is none.
  if (options.drop_stop_words) RemoveStopWords(words);
  if (options.truncate_words) TruncateWords(words);
  return words;
}

}  // namespace udShingles
