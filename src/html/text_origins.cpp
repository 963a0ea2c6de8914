#include "html/text_origins.h"

#include <algorithm>

#include "text/utf8.h"

namespace html {
namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAsciiHexDigit(char c) {
  return IsAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool IsAsciiAlnum(char c) {
  return IsAsciiDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::size_t CodePointLength(std::string_view text, std::size_t i) {
  const std::size_t expected = utf8::ExpectedLength(static_cast<unsigned char>(text[i]));
  return std::clamp<std::size_t>(expected, 1, text.size() - i);
}

// Whether the source from `s` and the decoded text from `d` read the same for
// the next bytes, as far as can be told before a reference or a line break.
bool ReadOnAlike(std::string_view source, std::size_t s, std::string_view decoded, std::size_t d) {
  constexpr int kLookahead = 16;
  for (int k = 0; k < kLookahead; ++k, ++s, ++d) {
    const bool source_done = s >= source.size();
    const bool decoded_done = d >= decoded.size();
    if (source_done || decoded_done) return source_done && decoded_done;
    if (source[s] == '&' || source[s] == '\r') return true;
    if (source[s] != decoded[d]) return false;
  }
  return true;
}

struct Reference {
  std::size_t source_length = 0;  // 0: the '&' is a character of its own
  std::size_t decoded_length = 0;
};

// A numeric reference ("&#" and digits, with its ';') always decodes, to one
// character.
Reference NumericReferenceAt(std::string_view source, std::size_t s, std::string_view decoded,
                             std::size_t d) {
  std::size_t i = s + 2;
  const bool hex = i < source.size() && (source[i] == 'x' || source[i] == 'X');
  if (hex) ++i;
  const std::size_t digits = i;
  while (i < source.size() && (hex ? IsAsciiHexDigit(source[i]) : IsAsciiDigit(source[i]))) ++i;
  if (i == digits || d >= decoded.size()) return {};
  if (i < source.size() && source[i] == ';') ++i;
  return {i - s, CodePointLength(decoded, d)};
}

// A named reference is the longest known name at the '&', and a legacy name
// needs no ';', so the name's end is found where the source and the decoded
// text read on alike: the longest such name giving one character, else the
// '&' as a character of its own, else a name giving two characters.
Reference NamedReferenceAt(std::string_view source, std::size_t s, std::string_view decoded,
                           std::size_t d) {
  // No name of the parser's table is longer.
  constexpr std::size_t kLongestName = 32;
  std::size_t name_end = s + 1;
  while (name_end < source.size() && name_end - s <= kLongestName && IsAsciiAlnum(source[name_end])) {
    ++name_end;
  }
  if (name_end == s + 1 || d >= decoded.size()) return {};
  const bool semicolon = name_end < source.size() && source[name_end] == ';';
  const std::size_t longest = name_end + (semicolon ? 1 : 0);
  const auto name_giving = [&](std::size_t decoded_length) -> Reference {
    for (std::size_t end = longest; end > s + 1; --end) {
      if (ReadOnAlike(source, end, decoded, d + decoded_length)) return {end - s, decoded_length};
    }
    return {};
  };
  const std::size_t one = CodePointLength(decoded, d);
  if (const Reference ref = name_giving(one); ref.source_length != 0) return ref;
  if (decoded[d] == '&' && ReadOnAlike(source, s + 1, decoded, d + 1)) return {};
  if (d + one < decoded.size()) {
    const std::size_t two = one + CodePointLength(decoded, d + one);
    if (const Reference ref = name_giving(two); ref.source_length != 0) return ref;
  }
  return {longest - s, one};
}

Reference ReferenceAt(std::string_view source, std::size_t s, std::string_view decoded,
                      std::size_t d) {
  if (s + 1 < source.size() && source[s + 1] == '#') {
    return NumericReferenceAt(source, s, decoded, d);
  }
  return NamedReferenceAt(source, s, decoded, d);
}

bool IsCopy(const TextOrigin& origin) { return origin.text_length == origin.source_length; }

void Append(TextOrigins& origins, const TextOrigin& origin) {
  if (!origins.empty()) {
    TextOrigin& last = origins.back();
    if (IsCopy(last) && IsCopy(origin) && last.text_begin + last.text_length == origin.text_begin &&
        last.source_begin + last.source_length == origin.source_begin) {
      last.text_length += origin.text_length;
      last.source_length += origin.source_length;
      return;
    }
  }
  origins.push_back(origin);
}

}  // namespace

TextOrigins AlignDecodedText(std::string_view source, std::string_view decoded) {
  TextOrigins runs;
  std::size_t s = 0, d = 0;
  const auto take = [&](std::size_t decoded_length, std::size_t source_length) {
    Append(runs, {d, decoded_length, s, source_length});
    d += decoded_length;
    s += source_length;
  };
  while (d < decoded.size()) {
    if (s >= source.size()) {
      take(decoded.size() - d, 0);
      break;
    }
    if (source[s] == '&') {
      if (const Reference ref = ReferenceAt(source, s, decoded, d); ref.source_length != 0) {
        take(ref.decoded_length, ref.source_length);
        continue;
      }
    } else if (source[s] == '\r') {
      // CR LF and a lone CR read as LF.
      const std::size_t length = s + 1 < source.size() && source[s + 1] == '\n' ? 2 : 1;
      if (decoded[d] == '\n') {
        take(1, length);
      } else {
        s += length;
      }
      continue;
    }
    const std::size_t source_length = CodePointLength(source, s);
    const std::size_t decoded_length = CodePointLength(decoded, d);
    if (source.substr(s, source_length) == decoded.substr(d, decoded_length)) {
      take(decoded_length, source_length);
    } else if (decoded.substr(d).starts_with(kReplacementCharacter)) {
      take(kReplacementCharacter.size(), source_length);  // a character the parser replaced
    } else {
      s += source_length;  // a character the parser dropped
    }
  }
  return runs;
}

void AddOrigins(const TextOrigins& alignment, std::size_t begin, std::size_t length,
                std::size_t text_at, std::size_t source_at, TextOrigins& origins) {
  const std::size_t end = begin + length;
  auto run = std::upper_bound(alignment.begin(), alignment.end(), begin,
                              [](std::size_t offset, const TextOrigin& r) { return offset < r.text_begin; });
  if (run != alignment.begin()) --run;
  for (; run != alignment.end() && run->text_begin < end; ++run) {
    const std::size_t from = std::max(begin, run->text_begin);
    const std::size_t to = std::min(end, run->text_begin + run->text_length);
    if (from >= to) continue;
    TextOrigin piece{text_at + (from - begin), to - from, source_at + run->source_begin,
                     run->source_length};
    if (IsCopy(*run)) {
      piece.source_begin += from - run->text_begin;
      piece.source_length = to - from;
    }
    Append(origins, piece);
  }
}

}  // namespace html
