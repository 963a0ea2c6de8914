// What varnolt-cli prints of where two texts agree: the figures and passages
// that --json adds, and a text with its passages marked for reading.
//
// Texts come as loaded (Windows-1251, every line break CR LF, an HTML file as
// its source); what is printed is UTF-8 with line feeds.

#ifndef VARNOLT_CLI_MATCH_OUTPUT_H_
#define VARNOLT_CLI_MATCH_OUTPUT_H_

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "engine/matches.h"

namespace cli {

// The resemblance rounded to 4 decimals, "0.4286", computed with integers so
// that every platform prints the same digits.
std::string Resemblance(const udShingles::Matches& matches);

// The JSON members that follow the score's own, each led by a comma:
// "right_shingles", "right_found", "right_percent" and "resemblance", then,
// with `passages`, "left_passages" and "right_passages".
std::string MatchJsonMembers(const udShingles::Matches& matches, bool passages);

// How a passage stands out: between [[ and ]], or in colour for a terminal,
// which also gets the text's control characters (escape sequences among
// them) as '?', since it would obey them.
enum class Marking { kBrackets, kColour };

// Prints `text` with every passage marked, each line ended by a line feed.
void PrintMarked(std::ostream& out, std::string_view text,
                 const std::vector<udShingles::Passage>& passages, Marking marking);

}  // namespace cli

#endif  // VARNOLT_CLI_MATCH_OUTPUT_H_
