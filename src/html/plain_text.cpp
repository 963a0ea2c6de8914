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

std::string PlainInnerText(std::string_view source) {
  std::string text;
  text.reserve(source.size());
  bool space_pending = false;
  for (char c : source) {
    if (KindOf(c) == ByteKind::kSpace) {
      space_pending = !text.empty();
      continue;
    }
    if (space_pending) text.push_back(' ');
    space_pending = false;
    text.push_back(c == kNoBreakSpace ? ' ' : c);
  }
  return text;
}

}  // namespace html
