/*
 * Builds synthetic Windows-1251 prose and alters it, with the outcome fixed by the caller's seeds,
 * and reads the process's peak memory. Generation and rewriting draw words through the same skewed
 * pick from one shared vocabulary, so replacements look like the words around them. Each call
 * seeds its own generator, so calls don't affect each other's results. The standard distributions
 * may yield other values under another standard library, so texts compare only within one build.
 */
#include "common/bench_support.h"

#include <algorithm>
#include <iterator>
#include <random>
#include <vector>

#if defined(__unix__)
#include <sys/resource.h>
#endif

namespace bench {
namespace {

constexpr std::size_t kVocabularySize = 20000;

// Windows-1251 small Cyrillic letters а..я are 0xE0..0xFF.
std::vector<std::string> MakeVocabulary(std::uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> letter(0xE0, 0xFF);
  std::geometric_distribution<int> extra(0.18);
  std::vector<std::string> words(kVocabularySize);
  for (std::string& word : words) {
    // Capped at 12 letters: a draw of 4 gives 5, a draw of 30 gives 1 + 11.
    const int length = 1 + std::min(extra(random), 11);
    for (int i = 0; i < length; ++i) word.push_back(static_cast<char>(letter(random)));
  }
  return words;
}

// Built on the first call and then shared; another seed or size would change the generated texts.
const std::vector<std::string>& Vocabulary() {
  static const std::vector<std::string> words = MakeVocabulary(20261215);
  return words;
}

// Zipf-like choice: frequent short words dominate as in real prose.
std::size_t PickWord(std::mt19937& random) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const double u = unit(random);
  // Cubing favours low indexes: u = 0.5 gives 0.125 * 19999, index 2499, so half the picks land in
  // the first eighth. Even u = 1 would stay in range.
  return static_cast<std::size_t>(u * u * u * (kVocabularySize - 1));
}

// Takes unsigned char because a signed char would make these letters negative and fail the test.
bool IsCyrillicLetter(unsigned char c) { return c >= 0xC0; }

}  // namespace

std::string MakeRussianLikeText(std::size_t bytes, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> punctuation(0, 99);
  std::string text;
  // The last round adds at most 15 bytes past the target, so the text never reallocates.
  text.reserve(bytes + 64);
  bool sentence_start = true;
  while (text.size() < bytes) {
    std::string word = Vocabulary()[PickWord(random)];
    // Capitals lie 0x20 below small letters: 0xE0 becomes 0xC0.
    if (sentence_start) word[0] = static_cast<char>(static_cast<unsigned char>(word[0]) - 0x20);
    text += word;
    const int mark = punctuation(random);
    sentence_start = mark < 8;
    if (mark < 2) {
      text += ".\r\n";
    } else if (mark < 8) {
      text += ". ";
    } else if (mark < 16) {
      text += ", ";
    } else {
      text += ' ';
    }
  }
  return text;
}

std::string RewriteText(const std::string& text, double fraction, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::bernoulli_distribution replace(fraction);
  std::string result;
  result.reserve(text.size() + text.size() / 8);
  std::size_t i = 0;
  while (i < text.size()) {
    if (!IsCyrillicLetter(static_cast<unsigned char>(text[i]))) {
      result.push_back(text[i++]);
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && IsCyrillicLetter(static_cast<unsigned char>(text[end]))) ++end;
    // One draw per whole word; the pick may repeat the old word, and separators are copied
    // unchanged.
    if (replace(random)) {
      result += Vocabulary()[PickWord(random)];
    } else {
      result.append(text, i, end - i);
    }
    i = end;
  }
  return result;
}

std::string MarkUpMessily(const std::string& text, std::uint32_t seed) {
  static constexpr const char* kMarkup[] = {
      "<b>", "</i>", "<span class=\"w\">", "<br>", "&nbsp;", "<div>", "</p>", "&amp;",
      "<p>", "<i>", "</div>", "<font color=red>", "&#1078;", "</b>", "<td>", "<a href=\"#\">",
  };
  std::mt19937 random(seed);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(kMarkup) - 1);
  std::bernoulli_distribution mark(0.25);
  std::string html = "<html><body>";
  html.reserve(text.size() + text.size() / 2);
  for (char c : text) {
    html.push_back(c);
    // Inserting only after a space keeps words whole.
    if (c == ' ' && mark(random)) html += kMarkup[pick(random)];
  }
  return html;
}

std::size_t PeakMemoryBytes() {
#if defined(__unix__)
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // Linux reports ru_maxrss in kilobytes.
  return static_cast<std::size_t>(usage.ru_maxrss) * 1024;
#else
  return 0;
#endif
}

}  // namespace bench
