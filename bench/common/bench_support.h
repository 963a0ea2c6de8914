// Helpers shared by the benchmarks: generated Russian-like texts, rewrites of
// them, messy markup around them, and the process's peak memory.

#ifndef VARNOLT_BENCH_COMMON_BENCH_SUPPORT_H_
#define VARNOLT_BENCH_COMMON_BENCH_SUPPORT_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace bench {

// About `bytes` of Windows-1251 prose: Cyrillic words of 1 to 12 letters
// drawn from a fixed vocabulary, capitals after sentence ends, commas and
// full stops, CR LF paragraph breaks. The same seed gives the same text.
std::string MakeRussianLikeText(std::size_t bytes, std::uint32_t seed);

// The text with about `fraction` of its words replaced by other words of the
// same vocabulary, as a rewrite of it would.
std::string RewriteText(const std::string& text, double fraction, std::uint32_t seed);

// The text as careless HTML: between its words, now and then, a tag that is
// never closed, an end tag that closes nothing, a line break or an entity.
std::string MarkUpMessily(const std::string& text, std::uint32_t seed);

// The peak resident memory of this process so far, in bytes (0 where the
// platform does not tell).
std::size_t PeakMemoryBytes();

}  // namespace bench

#endif  // VARNOLT_BENCH_COMMON_BENCH_SUPPORT_H_
