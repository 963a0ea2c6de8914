// The page that --report writes: one self-contained HTML file with the
// figures of each comparison and its two texts side by side, the passages
// they share marked. Clicking a passage scrolls the other text to its
// counterpart and marks that for a moment. With several RIGHTs the page opens
// on a list of them, highest percent first, each leading to its texts.
//
// The page loads nothing: its style and script are inline, and its Content
// Security Policy allows only those two. Texts are shown as loaded, an HTML
// file as its source, every character escaped. Paths are bytes; those that
// are not UTF-8 show U+FFFD.

#ifndef VARNOLT_CLI_REPORT_H_
#define VARNOLT_CLI_REPORT_H_

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "engine/matches.h"
#include "engine/udShingles.h"

namespace cli {

struct ReportComparison {
  std::string right_path;
  udShingles::Text right;  // as loaded
  udShingles::Matches matches;
};

struct Report {
  std::string left_path;
  udShingles::Text left;  // as loaded
  std::int32_t shingle_length = 5;
  std::vector<ReportComparison> comparisons;  // in the order of the command line
};

// Writes the page, in UTF-8.
void WriteReport(std::ostream& out, const Report& report);

}  // namespace cli

#endif  // VARNOLT_CLI_REPORT_H_
