#include "text/text_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "text/cp1251.h"
#include "text/utf8.h"

#if defined(_WIN32)
#include <filesystem>
#endif

namespace textfile {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

FilePtr OpenForReading(const std::string& path) {
#if defined(_WIN32)
  const std::filesystem::path native(
      std::u8string(reinterpret_cast<const char8_t*>(path.data()), path.size()));
  return FilePtr(_wfopen(native.c_str(), L"rb"));
#else
  return FilePtr(std::fopen(path.c_str(), "rb"));
#endif
}

std::string SystemReason(int error) { return std::strerror(error); }

bool StartsWith(std::string_view bytes, std::string_view prefix) {
  return bytes.substr(0, prefix.size()) == prefix;
}

// True when `bytes` is valid UTF-8 holding at least one multi-byte sequence.
bool LooksLikeUtf8(std::string_view bytes) {
  bool multi_byte = false;
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t length = utf8::SequenceLength(bytes, i);
    if (length == 0) return false;
    multi_byte |= length > 1;
    i += length;
  }
  return multi_byte;
}

std::u16string DecodeUtf16(std::string_view bytes, bool big_endian) {
  std::u16string units(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    const auto first = static_cast<unsigned char>(bytes[2 * i]);
    const auto second = static_cast<unsigned char>(bytes[2 * i + 1]);
    units[i] = static_cast<char16_t>(big_endian ? (first << 8) | second : (second << 8) | first);
  }
  // An odd byte at the end is half a character: it stands for one that is lost.
  if (bytes.size() % 2 != 0) units.push_back(u'\uFFFD');
  return units;
}

// Composed forms are preferred so that a decomposed ё stays one letter.
constexpr auto kComposition = cp1251::Composition::kCompose;

std::string DecodeToCp1251(std::string_view bytes, Encoding encoding) {
  constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
  constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
  constexpr std::string_view kUtf16BeBom = "\xFE\xFF";
  switch (encoding) {
    case Encoding::kCp1251:
      return std::string(bytes);
    case Encoding::kUtf8:
      if (StartsWith(bytes, kUtf8Bom)) bytes.remove_prefix(kUtf8Bom.size());
      return cp1251::FromUtf8(bytes, kComposition);
    case Encoding::kAuto:
      break;
  }
  if (StartsWith(bytes, kUtf8Bom)) {
    return cp1251::FromUtf8(bytes.substr(kUtf8Bom.size()), kComposition);
  }
  if (StartsWith(bytes, kUtf16LeBom)) {
    return cp1251::FromUtf16(DecodeUtf16(bytes.substr(2), false), kComposition);
  }
  if (StartsWith(bytes, kUtf16BeBom)) {
    return cp1251::FromUtf16(DecodeUtf16(bytes.substr(2), true), kComposition);
  }
  if (LooksLikeUtf8(bytes)) return cp1251::FromUtf8(bytes, kComposition);
  return std::string(bytes);
}

}  // namespace

FileError::FileError(std::string path, std::string reason)
    : std::runtime_error("Cannot open file \"" + path + "\". " + reason),
      path_(std::move(path)),
      reason_(std::move(reason)) {}

std::string ReadBytes(const std::string& path) {
  errno = 0;
  FilePtr file = OpenForReading(path);
  if (!file) throw FileError(path, SystemReason(errno));
  std::string bytes;
  try {
    char buffer[1 << 16];
    std::size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
      bytes.append(buffer, count);
    }
  } catch (const std::bad_alloc&) {
    throw FileError(path, "The file is too large to hold in memory.");
  } catch (const std::length_error&) {
    throw FileError(path, "The file is too large to hold in memory.");
  }
  if (std::ferror(file.get())) throw FileError(path, SystemReason(errno));
  return bytes;
}

std::string NormalizeLineBreaks(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') {
      out += "\r\n";
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string DecodeBytes(std::string_view bytes, Encoding encoding) {
  std::string text = NormalizeLineBreaks(DecodeToCp1251(bytes, encoding));
  const std::size_t zero = text.find('\0');
  if (zero != std::string::npos) text.resize(zero);
  return text;
}

std::string Load(const std::string& path, Encoding encoding) {
  return DecodeBytes(ReadBytes(path), encoding);
}

}  // namespace textfile
