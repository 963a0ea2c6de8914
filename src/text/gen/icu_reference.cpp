/*
 * Finds a code point's encoding in a fixed order: the exact byte from a reverse map of the code
 * page, then '?' for a surrogate, nothing for a combining mark, and last a best fit from ICU's
 * compatibility decomposition. EncodeComposed composes its pair first and sends the resulting code
 * points through that same path.
 */
#include "text/gen/icu_reference.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uversion.h>

#include <stdexcept>
#include <unordered_map>

#include "text/cp1251.h"

namespace icu_reference {
namespace {

// ICU owns the instance and keeps it as a shared singleton, so callers must not delete it.
const icu::Normalizer2& Normalizer(const icu::Normalizer2* (*instance)(UErrorCode&)) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* normalizer = instance(status);
  if (U_FAILURE(status)) throw std::runtime_error(u_errorName(status));
  return *normalizer;
}

const icu::Normalizer2& Nfkd() { return Normalizer(&icu::Normalizer2::getNFKDInstance); }
const icu::Normalizer2& Nfc() { return Normalizer(&icu::Normalizer2::getNFCInstance); }

// The byte of `c` in the code page, or -1.
int CodePageByte(char32_t c) {
  // Built once, on the first call, by inverting ToUnicode over all 256 bytes.
  static const std::unordered_map<char32_t, int> bytes = [] {
    std::unordered_map<char32_t, int> result;
    for (int byte = 0; byte < 256; ++byte) result[cp1251::ToUnicode(static_cast<unsigned char>(byte))] = byte;
    return result;
  }();
  const auto found = bytes.find(c);
  return found != bytes.end() ? found->second : -1;
}

char BestFit(char32_t c) {
  icu::UnicodeString decomposed;
  if (!Nfkd().getDecomposition(static_cast<UChar32>(c), decomposed)) return cp1251::kDefaultChar;
  UChar32 base = -1;
  for (int32_t i = 0; i < decomposed.length(); i = decomposed.moveIndex32(i, 1)) {
    const UChar32 part = decomposed.char32At(i);
    if (IsCombiningMark(static_cast<char32_t>(part))) continue;
    // A second base character means no single letter can stand for `c`: U+FB01 gives f and i,
    // hence '?'.
    if (base != -1) return cp1251::kDefaultChar;
    base = part;
  }
  const int byte = base < 0 ? -1 : CodePageByte(static_cast<char32_t>(base));
  // Both -1 (no base, or one without a byte) and byte 0 end as '?'.
  return byte > 0 ? static_cast<char>(byte) : cp1251::kDefaultChar;
}

}  // namespace

bool IsCombiningMark(char32_t c) {
  const int8_t type = u_charType(static_cast<UChar32>(c));
  return type == U_NON_SPACING_MARK || type == U_COMBINING_SPACING_MARK ||
         type == U_ENCLOSING_MARK;
}

std::string Encode(char32_t c) {
  const int byte = CodePageByte(c);
  // Must precede BestFit: й has its own byte, yet its decomposition would reduce it to и.
  if (byte >= 0) return std::string(1, static_cast<char>(byte));
  if (c >= 0xD800 && c <= 0xDFFF) return std::string(1, cp1251::kDefaultChar);
  if (IsCombiningMark(c)) return {};
  return std::string(1, BestFit(c));
}

std::string EncodeComposed(char32_t base, char32_t mark) {
  icu::UnicodeString pair;
  pair.append(static_cast<UChar32>(base)).append(static_cast<UChar32>(mark));
  UErrorCode status = U_ZERO_ERROR;
  // е + U+0308 becomes ё, one byte; а + U+0301 has no composed form, so Encode keeps а and drops
  // the mark.
  const icu::UnicodeString composed = Nfc().normalize(pair, status);
  if (U_FAILURE(status)) throw std::runtime_error(u_errorName(status));
  std::string out;
  for (int32_t i = 0; i < composed.length(); i = composed.moveIndex32(i, 1)) {
    out += Encode(static_cast<char32_t>(composed.char32At(i)));
  }
  return out;
}

std::string Versions() {
  UVersionInfo unicode;
  u_getUnicodeVersion(unicode);
  char unicode_text[U_MAX_VERSION_STRING_LENGTH];
  u_versionToString(unicode, unicode_text);
  return std::string("ICU ") + U_ICU_VERSION + ", Unicode " + unicode_text;
}

}  // namespace icu_reference
