// Where the inner text came from in the HTML source: the walk records, for
// each run of text that it copies out of a text node, the stretch of the
// parsed source that the run was read from. A text node holds its text with
// character references decoded and line breaks normalised, so its text is
// first aligned with its source stretch, character reference by reference.
//
// All offsets here are UTF-8 byte offsets: into the inner text, and into the
// buffer that gumbo parsed (the nesting guard's result).

#ifndef VARNOLT_HTML_TEXT_ORIGINS_H_
#define VARNOLT_HTML_TEXT_ORIGINS_H_

#include <cstddef>
#include <string_view>
#include <vector>

namespace html {

// A run of the inner text and the stretch of the parsed source it came from.
// A run of as many bytes as its stretch is a copy of it, byte for byte; any
// other run stands for its whole stretch.
struct TextOrigin {
  std::size_t text_begin;
  std::size_t text_length;
  std::size_t source_begin;
  std::size_t source_length;
};
using TextOrigins = std::vector<TextOrigin>;

// The alignment of one text node's decoded text with its source stretch: runs
// of the decoded text, in order and covering it, each with the stretch it
// came from (offsets into the decoded text and into the source stretch).
// Copied runs have equal lengths; a character reference or a normalised
// character is a run of its own.
TextOrigins AlignDecodedText(std::string_view source, std::string_view decoded);

// Appends to `origins` the part of `alignment` that covers the decoded bytes
// [begin, begin + length), which the walk wrote at `text_at` in the inner
// text; `source_at` is where the node's source stretch starts in the parsed
// buffer. Adjacent copies merge into one run.
void AddOrigins(const TextOrigins& alignment, std::size_t begin, std::size_t length,
                std::size_t text_at, std::size_t source_at, TextOrigins& origins);

}  // namespace html

#endif  // VARNOLT_HTML_TEXT_ORIGINS_H_
