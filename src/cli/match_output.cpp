/*
 * Formats the result of a comparison as extra JSON members or as a text with its passages marked.
 * PrintMarked walks the text once, copying the stretches between and inside the passages through
 * AppendLines, and builds everything in Windows-1251 before converting it to UTF-8 in one go.
 */
#include "cli/match_output.h"

#include <ostream>

#include "text/cp1251.h"

namespace cli {
namespace {

using udShingles::Passage;

// Continues an object that already has a member, hence the leading comma. A passage [3, 10) with
// counterpart [0, 7) becomes [3,10,0,7]; no passages give an empty array.
void AppendPassages(std::string& json, std::string_view name,
                    const std::vector<Passage>& passages) {
  json += ",\"";
  json += name;
  json += "\":[";
  for (std::size_t i = 0; i < passages.size(); ++i) {
    const Passage& p = passages[i];
    if (i > 0) json += ',';
    json += '[' + std::to_string(p.span.begin) + ',' + std::to_string(p.span.end) + ',' +
            std::to_string(p.counterpart.begin) + ',' + std::to_string(p.counterpart.end) + ']';
  }
  json += ']';
}

struct Marks {
  std::string_view open;
  std::string_view close;
  // On a terminal the colour stops at each line break, so that it does not
  // fill the rest of the line, and the text's own control characters, which
  // the terminal would obey, show as the code page's default character.
  bool terminal;
};

Marks MarksFor(Marking marking) {
  // The escape sequences set black on yellow and then reset all attributes.
  if (marking == Marking::kColour) return {"\x1b[30;43m", "\x1b[0m", true};
  return {"[[", "]]", false};
}

bool IsControl(char c) {
  // The byte is judged by the character it stands for, so that the letters in the code page's
  // upper half are kept.
  const char16_t unicode = cp1251::ToUnicode(static_cast<unsigned char>(c));
  return (unicode < 0x20 && unicode != '\t') || (unicode >= 0x7F && unicode <= 0x9F);
}

void AppendLine(std::string& out, std::string_view line, bool terminal) {
  if (!terminal) {
    out.append(line);
    return;
  }
  for (const char c : line) out += IsControl(c) ? cp1251::kDefaultChar : c;
}

// Appends `text` with CR LF as a line feed.
void AppendLines(std::string& out, std::string_view text, const Marks& marks, bool in_passage) {
  const bool reopen = in_passage && marks.terminal;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    AppendLine(out, text.substr(start, end - start), marks.terminal);
    // The last piece has no line break after it, so none is added.
    if (end == text.size()) break;
    if (reopen) out.append(marks.close);
    out += '\n';
    if (reopen) out.append(marks.open);
    start = end + 2;
  }
}

}  // namespace

std::string Resemblance(const udShingles::Matches& matches) {
  // Sides with no shingle at all share none.
  if (matches.distinct_union == 0) return "0.0000";
  // Rounded half up: (2 x 10000 x common + union) / (2 x union).
  const std::uint64_t ten_thousandths =
      (20000 * matches.distinct_common + matches.distinct_union) / (2 * matches.distinct_union);
  // The remainder loses its leading zeros as a number: 1 shingle in common of 200 gives 50, padded
  // to "0050" and printed as 0.0050.
  std::string digits = std::to_string(ten_thousandths % 10000);
  digits.insert(0, 4 - digits.size(), '0');
  return std::to_string(ten_thousandths / 10000) + '.' + digits;
}

std::string MatchJsonMembers(const udShingles::Matches& matches, bool passages) {
  // This comparison runs the other way round, so its left_shingles are those of RIGHT.
  const udShingles::Comparison& back = matches.right_in_left;
  std::string json = ",\"right_shingles\":" + std::to_string(back.left_shingles) +
                     ",\"right_found\":" + std::to_string(back.found) +
                     ",\"right_percent\":" + std::to_string(back.percent) +
                     ",\"resemblance\":" + Resemblance(matches);
  if (passages) {
    AppendPassages(json, "left_passages", matches.left_passages);
    AppendPassages(json, "right_passages", matches.right_passages);
  }
  return json;
}

void PrintMarked(std::ostream& out, std::string_view text, const std::vector<Passage>& passages,
                 Marking marking) {
  const Marks marks = MarksFor(marking);
  std::string marked;
  std::size_t done = 0;
  for (const Passage& passage : passages) {
    // REQUIRES: passages in order and not overlapping; otherwise this unsigned difference would
    // wrap round.
    AppendLines(marked, text.substr(done, passage.span.begin - done), marks, false);
    marked.append(marks.open);
    AppendLines(marked, text.substr(passage.span.begin, passage.span.end - passage.span.begin),
                marks, true);
    marked.append(marks.close);
    done = passage.span.end;
  }
  AppendLines(marked, text.substr(done), marks, false);
  // Ends an unfinished last line; an empty text adds nothing.
  if (!text.empty() && !text.ends_with("\r\n")) marked += '\n';
  // The marks are ASCII, so they come through the conversion unchanged.
  out << cp1251::ToUtf8(marked);
}

}  // namespace cli
