// The comparison engine: turns two Texts into the percentage of the left
// text's word shingles that are found again in the right text.
//
// All text here is single-byte Windows-1251 (a Text). The functions keep no
// state and only read two constant tables, so any thread may call them. They
// never fail; the one error that can pass through CompareTexts is the HTML
// converter's.
//
// Pipeline of CompareTexts, in this order: HTML to text (left, then right;
// large texts at once on two threads, an error of the left one winning),
// lowercasing, SplitWords, RemoveStopWords, TruncateWords, shingles of L
// words, and the count of left shingles found on the right as a percentage.

#ifndef VARNOLT_ENGINE_UDSHINGLES_H_
#define VARNOLT_ENGINE_UDSHINGLES_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace udShingles {

// A string of single-byte Windows-1251 characters.
using Text = std::string;

// An ordered list of Texts with duplicates allowed, indexed from 0. Word
// lists and shingle lists are both WordLists.
class WordList {
 public:
  void Clear() { items_.clear(); }
  void Add(Text item) { items_.push_back(std::move(item)); }
  const Text& Get(std::size_t index) const { return items_.at(index); }
  void Set(std::size_t index, Text item) { items_.at(index) = std::move(item); }
  // Removes the entry at `index`; later entries move up by one.
  void Delete(std::size_t index);
  // Removes every entry for which `predicate` holds; the others keep their order.
  void RemoveIf(const std::function<bool(const Text&)>& predicate);
  std::size_t Count() const { return items_.size(); }
  // Every entry followed by CR LF, concatenated in order.
  Text Joined() const;

  const std::vector<Text>& items() const { return items_; }
  bool operator==(const WordList&) const = default;

 private:
  std::vector<Text> items_;
};

// The 70 characters that make up words, in Windows-1251: the 33 small
// Cyrillic letters (ё included, ъ before ь before ы), the ten digits, the 26
// small Latin letters and the underscore.
extern const std::string_view WordChars;

// The 14 Russian function words that the stop-word filter drops.
extern const std::array<std::string_view, 14> StopWords;

// Answers whether `c`, lowercased by the code page, belongs to WordChars.
bool IsWordChar(char c);

// Clears `words` and appends the words of `text` in order. Every CR LF pair is
// deleted first in one pass, so the words around a line break join.
void SplitWords(std::string_view text, WordList& words);

// How the CR and LF bytes of a text count when it is split into words.
enum class LineBreaks {
  kDeletePairs,  // as SplitWords: each CR LF pair is deleted, joining the words around it
  // Every CR and LF byte is deleted. A loaded file's bytes split so give the
  // words of its loaded text, in which every CR and LF byte is part of a pair.
  kDeleteAll,
  kSeparate,  // like any other character that is not a word character
};

// A Windows-1251 text to split into words, and how its line breaks count.
struct WordSource {
  std::string_view text;
  LineBreaks line_breaks = LineBreaks::kDeletePairs;
  // When set, called with each stretch of `text` whose words have been
  // taken, front to back, stretches of a few MiB; the text is read no more
  // after that, so its owner may give the stretch's memory back.
  std::function<void(std::string_view)> on_split = nullptr;
};

// Answers whether `word` equals an entry of StopWords.
bool IsStopWord(std::string_view word);

// The filters a comparison applies to each word, stop words first.
struct WordFilters {
  bool drop_stop_words = false;
  bool truncate_words = true;
};

// Removes every entry equal to a stop word; the others keep their order.
void RemoveStopWords(WordList& words);

// Cuts a word of n characters to 6 (n >= 7), 3 (n = 4..6), 2 (n = 3) or keeps
// it whole (n <= 2).
std::size_t TruncatedLength(std::size_t length);
// Replaces every entry by its truncated form.
void TruncateWords(WordList& words);

// Clears `shingles` and fills it with the shingles of `words`: with W words
// and W > L, the W - L windows of L words starting at 0 .. W - L - 1, each
// word followed by one space; otherwise the one whole-list shingle (the joined
// list with leading and trailing characters of code 32 or less removed).
// REQUIRES: W - L small enough to hold in memory (every window of a length
// below 1 is the empty Text).
void BuildShingles(const WordList& words, WordList& shingles,
                   std::int32_t shingle_length);

// The number of entries of `a` that have an equal entry in `b`.
std::size_t CountCommonShingles(const WordList& a, const WordList& b);

// A run of a converted text and the stretch of its source it came from. A
// run read character for character (blanks may have become spaces) has as
// many characters as its stretch, and its k-th character lies at
// source_begin + k; any other run (a character reference, say) stands for
// its whole stretch. Other characters that the conversion made up (line
// breaks, TABs, collapsed blanks) lie in no run.
struct SourceRun {
  std::uint32_t text_begin = 0;
  std::uint32_t text_length = 0;
  std::uint32_t source_begin = 0;
  std::uint32_t source_length = 0;
  bool operator==(const SourceRun&) const = default;
};

// Where the characters of a converted text came from: its runs in the order
// of the text, none overlapping.
using SourceMap = std::vector<SourceRun>;

// What a comparison that needs the HTML step throws when given no converter.
inline constexpr char kNoHtmlConverter[] = "HTML stripping is not available";

// Converts a Text holding HTML to the plain text that a browser shows of its
// body. Implementations may throw an error whose what() is the message users
// read; CompareTexts passes it on. Large texts are converted on two threads at
// once, so the conversion must be safe to run concurrently.
class HtmlConverter {
 public:
  virtual ~HtmlConverter() = default;
  virtual Text HtmlToText(const Text& html) const = 0;
  // HtmlToText, and in `map` where the text came from in `html`. A converter
  // that cannot tell leaves `map` empty.
  virtual Text HtmlToTextWithSources(const Text& html, SourceMap& map) const {
    map.clear();
    return HtmlToText(html);
  }
  // Whether `html` is text without markup, whose conversion keeps its words
  // apart from its line breaks, which separate words instead of joining
  // them. A caller may then split `html` itself and skip the conversion.
  // Saying no is always right.
  virtual bool IsPlainText(std::string_view /*html*/) const { return false; }
};

// The options of one comparison, with the window's defaults.
struct CompareOptions {
  bool drop_stop_words = false;
  bool truncate_words = true;
  bool drop_html = true;
  std::int32_t shingle_length = 5;
};

// The figures behind one comparison's percentage.
struct Comparison {
  std::uint64_t left_shingles = 0;  // N, at least 1
  std::uint64_t found = 0;          // M, from 0 to N
  int percent = 0;                  // the percent rule applied to M and N
};

// Compares two Texts as the pipeline above says. `html` is used only when
// options.drop_html is set; with no converter given then, it throws
// std::runtime_error. Shingle lengths below 1 follow the rules as they stand
// (every window is the empty Text, so M = N) without forming any shingle.
Comparison CompareTextsInDetail(const Text& left, const Text& right,
                                const CompareOptions& options,
                                const HtmlConverter* html);

// CompareTextsInDetail without the HTML step, on two sources whose line
// breaks count as each says. Large sources are split on two threads.
Comparison CompareSourcesInDetail(const WordSource& left, const WordSource& right,
                                  const CompareOptions& options);

// CompareTextsInDetail's percentage, with the arguments in the window's order.
int CompareTexts(const Text& left, const Text& right, bool drop_stop_words,
                 bool truncate_words, bool drop_html,
                 std::int32_t shingle_length, const HtmlConverter* html);

// The words that CompareTexts forms shingles of: the HTML step (when asked),
// lowercasing, SplitWords and the chosen filters. Used to show users what is
// compared.
WordList PrepareWords(const Text& text, const CompareOptions& options,
                      const HtmlConverter* html);

}  // namespace udShingles

#endif  // VARNOLT_ENGINE_UDSHINGLES_H_
