#include "html/plain_text.h"

#include <array>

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

std::string PlainInnerText(std::string_view source, udShingles::SourceMap* map) {
  std::string text;
  text.reserve(source.size());
  if (map != nullptr) map->clear();
  bool space_pending = false;
  bool in_run = false;
  for (std::size_t i = 0; i < source.size(); ++i) {
    const char c = source[i];
    if (KindOf(c) == ByteKind::kSpace) {
      space_pending = !text.empty();
      in_run = false;
      continue;
    }
    if (space_pending) text.push_back(' ');
    space_pending = false;
    if (map != nullptr) {
      if (!in_run) {
        map->push_back({static_cast<std::uint32_t>(text.size()), 0, static_cast<std::uint32_t>(i), 0});
      }
      ++map->back().text_length;
      ++map->back().source_length;
    }
    in_run = true;
    text.push_back(c == kNoBreakSpace ? ' ' : c);
  }
  return text;
}

}  // namespace html
