#include "html/plain_text.h"

#include <algorithm>
#include <array>
#include <type_traits>

#include "port/port.h"

namespace html {
namespace {

enum class ByteKind : unsigned char { kContent, kSpace, kBreaksPlainness };

constexpr std::array<ByteKind, 256> MakeByteKinds() {
  std::array<ByteKind, 256> kinds{};
  for (int byte = 0; byte < 0x20; ++byte) kinds[byte] = ByteKind::kBreaksPlainness;
  for (unsigned char space : {' ', '\t', '\n', '\f', '\r'}) kinds[space] = ByteKind::kSpace;
  for (unsigned char special : {'<', '&', '\x7F', '\x98'}) kinds[special] = ByteKind::kBreaksPlainness;
  return kinds;
}

constexpr std::array<ByteKind, 256> kByteKinds = MakeByteKinds();
constexpr char kNoBreakSpace = '\xA0';

ByteKind KindOf(char c) { return kByteKinds[static_cast<unsigned char>(c)]; }

}  // namespace

bool IsPlainText(std::string_view source) {
  for (char c : source) {
    if (KindOf(c) == ByteKind::kBreaksPlainness) return false;
  }
  return true;
}

namespace {

// Notes that the text characters from `text_at` on are the `length` source
// characters from `source_at` on. Runs stay whole across a single blank,
// which becomes one space, so ordinary prose is one run a line.
void Record(udShingles::SourceMap& map, std::size_t text_at, std::size_t source_at, std::size_t length) {
  if (map.empty() || text_at - map.back().text_begin != source_at - map.back().source_begin) {
    map.push_back({static_cast<std::uint32_t>(text_at), 0, static_cast<std::uint32_t>(source_at), 0});
  }
  udShingles::SourceRun& run = map.back();
  run.text_length = run.source_length = static_cast<std::uint32_t>(text_at + length - run.text_begin);
}

struct NoMap {};

// The text a stretch at a time: each blank becomes one space between
// stretches of other characters, and a no-break space becomes a space.
template <typename Map>
std::string CollapseSpaces(std::string_view source, Map& map) {
  std::string text;
  port::ReserveInHugePages(text, source.size());
  const auto is_space = [&source](std::size_t i) { return KindOf(source[i]) == ByteKind::kSpace; };
  for (std::size_t i = 0; i < source.size();) {
    std::size_t begin = i;
    while (begin < source.size() && is_space(begin)) ++begin;
    if (begin == source.size()) break;
    if (begin > i && !text.empty()) text.push_back(' ');
    std::size_t end = begin;
    while (end < source.size() && !is_space(end)) ++end;
    if constexpr (!std::is_same_v<Map, NoMap>) Record(map, text.size(), begin, end - begin);
    const std::size_t appended = text.size();
    text.append(source.substr(begin, end - begin));
    std::replace(text.begin() + static_cast<std::ptrdiff_t>(appended), text.end(), kNoBreakSpace, ' ');
    i = end;
  }
  return text;
}

}  // namespace

std::string PlainInnerText(std::string_view source, udShingles::SourceMap* map) {
  if (map == nullptr) {
    NoMap none;
    return CollapseSpaces(source, none);
  }
  map->clear();
  return CollapseSpaces(source, *map);
}

}  // namespace html
