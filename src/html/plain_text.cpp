#include "html/plain_text.h"

#include <array>
#include <type_traits>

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

// Notes that the text character at `text_at` is the source character at
// `source_at`. Runs stay whole across a single blank, which becomes one
// space, so ordinary prose is one run a line.
void Record(udShingles::SourceMap& map, std::size_t text_at, std::size_t source_at) {
  if (map.empty() || text_at - map.back().text_begin != source_at - map.back().source_begin) {
    map.push_back({static_cast<std::uint32_t>(text_at), 0, static_cast<std::uint32_t>(source_at), 0});
  }
  udShingles::SourceRun& run = map.back();
  run.text_length = run.source_length = static_cast<std::uint32_t>(text_at + 1 - run.text_begin);
}

struct NoMap {};

template <typename Map>
std::string CollapseSpaces(std::string_view source, Map& map) {
  std::string text;
  text.reserve(source.size());
  bool space_pending = false;
  for (std::size_t i = 0; i < source.size(); ++i) {
    const char c = source[i];
    if (KindOf(c) == ByteKind::kSpace) {
      space_pending = !text.empty();
      continue;
    }
    if (space_pending) text.push_back(' ');
    space_pending = false;
    if constexpr (!std::is_same_v<Map, NoMap>) Record(map, text.size(), i);
    text.push_back(c == kNoBreakSpace ? ' ' : c);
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
