// Where two texts agree: the passages of each text that lie in shingles found
// in the other, each paired with where its counterpart lies, and the figures
// of both directions of the comparison.
//
// A left window (the L words that start a left shingle) is found when an
// equal window exists on the right, exactly as CompareTextsInDetail counts
// it; a left word is matched when it lies in at least one found window. The
// right side is read the same way against the left. A side of at most L words
// has its one whole-list shingle decide for all its words; lengths below 1
// match no word. Matched words group into passages: maximal runs of
// consecutive matched words.
//
// Positions are character offsets into the texts as given (Windows-1251, one
// character a byte) or, with the HTML step, into the HTML sources, as the
// converter's source map tells (one that gives no map puts every passage at
// the empty span at 0). A passage
// runs from the first character of its first word to the last character of
// its last word, so stems mark their whole word, dropped stop words and
// punctuation inside a run lie inside it, and a word joined across a line
// break spans the break.
//
// Nothing here runs unless asked: CompareTextsInDetail stays the fast route
// to the score.

#ifndef VARNOLT_ENGINE_MATCHES_H_
#define VARNOLT_ENGINE_MATCHES_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/udShingles.h"

namespace udShingles {

// The characters [begin, end) of a source text.
struct SourceSpan {
  std::size_t begin = 0;
  std::size_t end = 0;
  bool operator==(const SourceSpan&) const = default;
};

// A passage of one side, and the span on the other side of the first
// occurrence there of the passage's first found window.
struct Passage {
  SourceSpan span;
  SourceSpan counterpart;
  bool operator==(const Passage&) const = default;
};

struct Matches {
  Comparison left_in_right;  // the score, as CompareTextsInDetail gives it
  Comparison right_in_left;  // the same rule with the sides swapped
  // The resemblance of the two sets of distinct shingles is
  // distinct_common / distinct_union.
  std::uint64_t distinct_common = 0;
  std::uint64_t distinct_union = 1;
  std::vector<Passage> left_passages;   // in order of position
  std::vector<Passage> right_passages;  // in order of position
};

// When FindMatches shares its work between two threads: where the texts are
// large enough to pay for it, or always. The results are the same either way.
enum class MatchThreads { kWhereWorthwhile, kAlwaysTwo };

// Compares two Texts as CompareTextsInDetail does and also finds where they
// agree. Throws what CompareTextsInDetail throws, and std::length_error for a
// text of 4 GiB or more. With the HTML step on two threads, the two texts
// convert at once, so the converter must allow two calls at a time.
Matches FindMatches(const Text& left, const Text& right, const CompareOptions& options,
                    const HtmlConverter* html,
                    MatchThreads threads = MatchThreads::kWhereWorthwhile);

}  // namespace udShingles

#endif  // VARNOLT_ENGINE_MATCHES_H_
