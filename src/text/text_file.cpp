#include "text/text_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>

#include "text/cp1251.h"
#include "text/utf8.h"


namespace textfile {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Paths are UTF-8 on every platform.
std::filesystem::path NativePath(const std::string& path) {
  return std::filesystem::path(
      std::u8string(reinterpret_cast<const char8_t*>(path.data()), path.size()));
}

FilePtr OpenForReading(const std::string& path) {
#if defined(_WIN32)
  return FilePtr(_wfopen(NativePath(path).c_str(), L"rb"));
#else
  return FilePtr(std::fopen(path.c_str(), "rb"));
#endif
}

// The size of a regular file, or 0 for anything else (a directory, a pipe).
std::size_t RegularFileSize(const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(NativePath(path), error);
  return error ? 0 : static_cast<std::size_t>(size);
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

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
constexpr std::string_view kUtf16BeBom = "\xFE\xFF";

bool IsUnicode(std::string_view bytes, Encoding encoding) {
  switch (encoding) {
    case Encoding::kCp1251:
      return false;
    case Encoding::kUtf8:
      return true;
    case Encoding::kAuto:
      break;
  }
  return StartsWith(bytes, kUtf8Bom) || StartsWith(bytes, kUtf16LeBom) ||
         StartsWith(bytes, kUtf16BeBom) || LooksLikeUtf8(bytes);
}

// Encodes a Unicode file's text to Windows-1251. REQUIRES: IsUnicode.
std::string DecodeUnicode(std::string_view bytes, Encoding encoding) {
  if (encoding == Encoding::kAuto && StartsWith(bytes, kUtf16LeBom)) {
    return cp1251::FromUtf16(DecodeUtf16(bytes.substr(2), false), kComposition);
  }
  if (encoding == Encoding::kAuto && StartsWith(bytes, kUtf16BeBom)) {
    return cp1251::FromUtf16(DecodeUtf16(bytes.substr(2), true), kComposition);
  }
  if (StartsWith(bytes, kUtf8Bom)) bytes.remove_prefix(kUtf8Bom.size());
  return cp1251::FromUtf8(bytes, kComposition);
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
    // One read of the size the file has now; the loop also takes what a
    // growing file or a pipe brings beyond it.
    bytes.resize(RegularFileSize(path));
    std::size_t filled = std::fread(bytes.data(), 1, bytes.size(), file.get());
    bytes.resize(filled);
    char buffer[1 << 16];
    while ((filled = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
      bytes.append(buffer, filled);
    }
  } catch (const std::bad_alloc&) {
    throw FileError(path, kTooLarge);
  } catch (const std::length_error&) {
    throw FileError(path, kTooLarge);
  }
  if (std::ferror(file.get())) throw FileError(path, SystemReason(errno));
  return bytes;
}

std::string NormalizeLineBreaks(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t brk = text.find_first_of("\r\n", start);
    if (brk == std::string_view::npos) {
      out.append(text, start);
      break;
    }
    out.append(text, start, brk - start);
    out += "\r\n";
    const bool pair = text[brk] == '\r' && brk + 1 < text.size() && text[brk + 1] == '\n';
    start = brk + (pair ? 2 : 1);
  }
  return out;
}

std::string DecodeBytes(std::string_view bytes, Encoding encoding) {
  // Up to the first zero byte; cutting before the line breaks are made gives
  // the same text with less work.
  const auto up_to_zero = [](std::string_view text) { return text.substr(0, text.find('\0')); };
  if (IsUnicode(bytes, encoding)) return NormalizeLineBreaks(up_to_zero(DecodeUnicode(bytes, encoding)));
  return NormalizeLineBreaks(up_to_zero(bytes));
}

std::string Load(const std::string& path, Encoding encoding) {
  return DecodeBytes(ReadBytes(path), encoding);
}

}  // namespace textfile
