#include "html/html_to_text.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "html/html_document.h"
#include "html/inner_text.h"
#include "html/plain_text.h"
#include "html/text_origins.h"
#include "text/cp1251.h"

namespace html {
namespace {

using udShingles::SourceMap;
using udShingles::SourceRun;

// Turns offsets into the UTF-8 copy of a Windows-1251 source back into
// offsets into the source, one character a byte.
class Cp1251Offsets {
 public:
  explicit Cp1251Offsets(std::string_view source) : source_(source) {
    std::size_t utf8 = 0;
    for (std::size_t i = 0; i < source.size(); ++i) {
      if (i % kStep == 0) marks_.push_back(utf8);
      utf8 += Utf8Length(source[i]);
    }
  }

  // The source character whose UTF-8 form starts at `utf8` (or holds it).
  std::size_t FromUtf8(std::size_t utf8) const {
    const auto mark = std::upper_bound(marks_.begin(), marks_.end(), utf8);
    if (mark == marks_.begin()) return 0;
    std::size_t i = static_cast<std::size_t>(mark - marks_.begin() - 1) * kStep;
    std::size_t at = *(mark - 1);
    for (; i < source_.size() && at + Utf8Length(source_[i]) <= utf8; ++i) {
      at += Utf8Length(source_[i]);
    }
    return i;
  }

 private:
  static constexpr std::size_t kStep = 64;
  static std::size_t Utf8Length(char c) {
    const char16_t unicode = cp1251::ToUnicode(static_cast<unsigned char>(c));
    return unicode < 0x80 ? 1 : unicode < 0x800 ? 2 : 3;
  }

  std::string_view source_;
  std::vector<std::size_t> marks_;  // the UTF-8 offset of every kStep-th character
};

// Turns offsets into the parsed buffer back into offsets into the UTF-8
// source, through the runs the nesting guard kept. What the guard wrote in
// place of a removed stretch stands for that whole stretch.
class Unguarded {
 public:
  Unguarded(const std::vector<KeptRun>& kept, std::size_t source_size)
      : kept_(kept), source_size_(source_size) {}

  // The runs of `origin` in source offsets: a copy is cut where the guard
  // removed something.
  template <typename Visit>
  void ForEachPiece(const TextOrigin& origin, Visit visit) const {
    const std::size_t end = origin.source_begin + origin.source_length;
    if (origin.text_length != origin.source_length) {
      visit(origin.text_begin, origin.text_length, Begin(origin.source_begin), End(end));
      return;
    }
    std::size_t at = origin.source_begin;
    while (at < end) {
      const KeptRun* run = RunHolding(at);
      const std::size_t piece_end = run != nullptr ? std::min(end, run->result_begin + run->length)
                                                   : std::min(end, NextRunBegin(at));
      const std::size_t text_at = origin.text_begin + (at - origin.source_begin);
      if (run != nullptr) {
        const std::size_t source_at = run->source_begin + (at - run->result_begin);
        visit(text_at, piece_end - at, source_at, source_at + (piece_end - at));
      } else {
        visit(text_at, piece_end - at, Begin(at), End(piece_end));
      }
      at = piece_end;
    }
  }

 private:
  // The last run that begins at or before `at`, or null.
  const KeptRun* RunFrom(std::size_t at) const {
    const auto next = std::upper_bound(kept_.begin(), kept_.end(), at,
                                       [](std::size_t a, const KeptRun& r) { return a < r.result_begin; });
    return next == kept_.begin() ? nullptr : &*(next - 1);
  }
  const KeptRun* RunHolding(std::size_t at) const {
    const KeptRun* run = RunFrom(at);
    return run != nullptr && at < run->result_begin + run->length ? run : nullptr;
  }
  std::size_t NextRunBegin(std::size_t at) const {
    const auto next = std::upper_bound(kept_.begin(), kept_.end(), at,
                                       [](std::size_t a, const KeptRun& r) { return a < r.result_begin; });
    return next == kept_.end() ? static_cast<std::size_t>(-1) : next->result_begin;
  }
  // Where the source stretch of a parsed offset begins, and where one that
  // ends there ends.
  std::size_t Begin(std::size_t at) const {
    const KeptRun* run = RunFrom(at);
    if (run == nullptr) return 0;
    return run->source_begin + std::min(at - run->result_begin, run->length);
  }
  std::size_t End(std::size_t at) const {
    const KeptRun* run = RunFrom(at);
    if (run != nullptr && at > run->result_begin && at <= run->result_begin + run->length) {
      return run->source_begin + (at - run->result_begin);
    }
    const auto next = std::lower_bound(kept_.begin(), kept_.end(), at,
                                       [](const KeptRun& r, std::size_t a) { return r.result_begin < a; });
    return next == kept_.end() ? source_size_ : next->source_begin;
  }

  const std::vector<KeptRun>& kept_;
  std::size_t source_size_;
};

// The inner text in Windows-1251, and its map into the Windows-1251 source.
// Each run is encoded on its own, which gives the same characters as
// encoding the whole text: the code page encodes code point by code point.
Text ToCp1251WithMap(std::string_view utf8_text, const TextOrigins& origins,
                     const Unguarded& unguarded, const Cp1251Offsets& offsets, SourceMap& map) {
  Text text;
  text.reserve(utf8_text.size());
  std::size_t written = 0;  // of utf8_text
  const auto write_up_to = [&](std::size_t end) {
    // A piece may end inside a character (a reference whose replacement
    // swallowed part of the next one); converting half a character would
    // give other text than converting the whole.
    while (end < utf8_text.size() && (static_cast<unsigned char>(utf8_text[end]) & 0xC0) == 0x80) ++end;
    if (end > written) text += cp1251::FromUtf8(utf8_text.substr(written, end - written));
    written = std::max(written, end);
  };
  for (const TextOrigin& origin : origins) {
    unguarded.ForEachPiece(origin, [&](std::size_t text_at, std::size_t length,
                                       std::size_t source_begin, std::size_t source_end) {
      write_up_to(text_at);
      const std::size_t text_begin = text.size();
      write_up_to(text_at + length);
      if (text.size() == text_begin) return;
      const std::size_t begin = offsets.FromUtf8(source_begin);
      const std::size_t end = std::max(begin, offsets.FromUtf8(source_end));
      map.push_back({static_cast<std::uint32_t>(text_begin),
                     static_cast<std::uint32_t>(text.size() - text_begin),
                     static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(end - begin)});
    });
  }
  write_up_to(utf8_text.size());
  return text;
}

}  // namespace

std::string HtmlToUtf8Text(std::string utf8_source) {
  const HtmlDocument document = ParseHtml(std::move(utf8_source));
  return InnerText(document);
}

Text HtmlToText(const Text& source) {
  if (IsPlainText(source)) return PlainInnerText(source);
  return cp1251::FromUtf8(HtmlToUtf8Text(cp1251::ToUtf8(source)));
}

Text HtmlToTextWithSources(const Text& source, SourceMap& map) {
  map.clear();
  if (source.size() > std::numeric_limits<std::uint32_t>::max()) throw HtmlError(kTooLargeForHtml);
  if (IsPlainText(source)) return PlainInnerText(source, &map);
  std::string utf8_source = cp1251::ToUtf8(source);
  const std::size_t utf8_size = utf8_source.size();
  std::vector<KeptRun> kept;
  const HtmlDocument document = ParseHtml(std::move(utf8_source), {}, &kept);
  TextOrigins origins;
  const std::string utf8_text = InnerText(document, &origins);
  return ToCp1251WithMap(utf8_text, origins, Unguarded(kept, utf8_size), Cp1251Offsets(source), map);
}

bool GumboHtmlConverter::IsPlainText(std::string_view source) const {
  return html::IsPlainText(source);
}

}  // namespace html
