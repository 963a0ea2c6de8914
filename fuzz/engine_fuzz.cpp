// Checks the engine's fast comparison against the literal one, shingle
// strings compared one by one, on random texts and options. Any difference
// in N, M or the percent aborts.
//
// Input bytes become text through a small table of letters, words and
// separators (Cyrillic and Latin, both cases, stop words, CR and LF) so that
// shingles repeat and match often; the byte 0xFF passes the next byte through
// as it stands.

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/percent.h"
#include "engine/udShingles.h"

namespace {

using udShingles::Text;

// Windows-1251 tokens.
constexpr std::array<std::string_view, 24> kTokens = {
    "\xE0",          // а
    "\xE1",          // б
    "\xC0",          // А
    "\xE2",          // в (a stop word)
    "\xE8",          // и (a stop word)
    "\xF1",          // с (a stop word)
    "\xB8",          // ё
    "\xA8",          // Ё
    "\xEF\xEE\xE4",  // под (a stop word)
    "\xEC\xE0\xEC\xE0",  // мама
    "a",
    "b",
    "B",
    "c",
    "_",
    "1",
    " ",
    " ",
    " ",
    "\r",
    "\n",
    "\r\n",
    ".",
    "\xBF",  // ї, a separator
};

Text MakeText(std::string_view bytes) {
  Text text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(bytes[i]);
    if (byte == 0xFF && i + 1 < bytes.size()) {
      text += bytes[++i];
    } else {
      text += kTokens[byte % kTokens.size()];
    }
  }
  return text;
}

udShingles::Comparison CompareLiterally(const Text& left, const Text& right,
                                        const udShingles::CompareOptions& options) {
  udShingles::WordList left_shingles, right_shingles;
  udShingles::BuildShingles(udShingles::PrepareWords(left, options, nullptr), left_shingles,
                            options.shingle_length);
  udShingles::BuildShingles(udShingles::PrepareWords(right, options, nullptr), right_shingles,
                            options.shingle_length);
  udShingles::Comparison result;
  result.left_shingles = left_shingles.Count();
  result.found = udShingles::CountCommonShingles(left_shingles, right_shingles);
  result.percent = udShingles::ExtendedPercent(result.found, result.left_shingles);
  return result;
}

void Report(const char* what, std::uint64_t fast, std::uint64_t literal) {
  std::fprintf(stderr, "%s differs: fast %llu, literal %llu\n", what,
               static_cast<unsigned long long>(fast), static_cast<unsigned long long>(literal));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  udShingles::CompareOptions options;
  options.drop_html = false;
  options.drop_stop_words = input.ConsumeBool();
  options.truncate_words = input.ConsumeBool();
  // Lengths below 1 are cheap to form literally while |L| stays small.
  options.shingle_length = input.ConsumeIntegralInRange<std::int32_t>(-2, 8);
  const Text left = MakeText(input.ConsumeRandomLengthString());
  const Text right = MakeText(input.ConsumeRemainingBytesAsString());

  const udShingles::Comparison fast =
      udShingles::CompareTextsInDetail(left, right, options, nullptr);
  const udShingles::Comparison literal = CompareLiterally(left, right, options);
  if (fast.left_shingles == literal.left_shingles && fast.found == literal.found &&
      fast.percent == literal.percent) {
    return 0;
  }
  std::fprintf(stderr, "stop words %d, truncate %d, L %d\n", options.drop_stop_words,
               options.truncate_words, static_cast<int>(options.shingle_length));
  Report("N", fast.left_shingles, literal.left_shingles);
  Report("M", fast.found, literal.found);
  Report("percent", static_cast<std::uint64_t>(fast.percent),
         static_cast<std::uint64_t>(literal.percent));
  std::abort();
}
