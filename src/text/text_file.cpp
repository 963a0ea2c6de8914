#include "text/text_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <utility>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "port/port.h"
#include "text/cp1251.h"
#include "text/utf8.h"

namespace textfile {

std::filesystem::path NativePath(const std::string& path) {
  return std::filesystem::path(
      std::u8string(reinterpret_cast<const char8_t*>(path.data()), path.size()));
}

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

std::string SystemReason(int error) { return std::strerror(error); }

}  // namespace

const char* NotRegularReason(std::filesystem::file_type type) {
  using std::filesystem::file_type;
  switch (type) {
    case file_type::regular:
      return nullptr;
    case file_type::directory:
      return "It is a folder, not a file.";
    case file_type::fifo:
      return "It is a named pipe, not a regular file.";
    case file_type::socket:
      return "It is a socket, not a regular file.";
    case file_type::character:
    case file_type::block:
      return "It is a device, not a regular file.";
    default:
      return "It is not a regular file.";
  }
}

namespace {

#if !defined(_WIN32)
std::filesystem::file_type FileType(mode_t mode) {
  using std::filesystem::file_type;
  if (S_ISREG(mode)) return file_type::regular;
  if (S_ISDIR(mode)) return file_type::directory;
  if (S_ISFIFO(mode)) return file_type::fifo;
  if (S_ISSOCK(mode)) return file_type::socket;
  if (S_ISCHR(mode)) return file_type::character;
  if (S_ISBLK(mode)) return file_type::block;
  return file_type::unknown;
}
#endif

struct OpenFile {
  FilePtr file;
  std::size_t size;  // when it was opened
};

// Opens a regular file for reading. Opening
// a device can have effects of its own, so the path's type is looked at first;
// the open file's type is looked at again because the path may have been
// replaced in between. Opening does not wait for a named pipe's writer.
OpenFile OpenRegularFile(const std::string& path) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(NativePath(path), error);
  // A path that cannot be looked at is reported by the open below.
  if (!error) {
    if (const char* reason = NotRegularReason(status.type())) throw FileError(path, reason);
  }
  errno = 0;
#if defined(_WIN32)
  FilePtr file(_wfopen(NativePath(path).c_str(), L"rb"));
  if (!file) throw FileError(path, SystemReason(errno));
  const auto size = std::filesystem::file_size(NativePath(path), error);
  return {std::move(file), error ? 0 : static_cast<std::size_t>(size)};
#else
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) throw FileError(path, SystemReason(errno));
  FilePtr file(::fdopen(descriptor, "rb"));
  if (!file) {
    const int error = errno;
    ::close(descriptor);
    throw FileError(path, SystemReason(error));
  }
  struct stat info;
  if (::fstat(descriptor, &info) != 0) throw FileError(path, SystemReason(errno));
  if (const char* reason = NotRegularReason(FileType(info.st_mode))) throw FileError(path, reason);
  return {std::move(file), static_cast<std::size_t>(info.st_size)};
#endif
}

// Runs `step`, reporting a text that does not fit in memory as a FileError.
template <typename Step>
auto TooLargeAsFileError(const std::string& path, Step step) {
  try {
    return step();
  } catch (const std::bad_alloc&) {
    throw FileError(path, kTooLarge);
  } catch (const std::length_error&) {
    throw FileError(path, kTooLarge);
  }
}

// `read` followed by the rest of the file. One read of `expected` bytes, the
// size the file had when opened; the loop also takes what a growing file
// brings beyond it, and the whole of a file whose size the system does not
// know in advance (those under /proc say 0).
std::string ReadRest(const std::string& path, std::FILE* file, std::string read,
                     std::size_t expected) {
  std::string bytes = TooLargeAsFileError(path, [file, &read, expected] {
    const std::size_t start = read.size();
    read.resize(start + expected);
    std::size_t filled = std::fread(read.data() + start, 1, expected, file);
    read.resize(start + filled);
    char buffer[1 << 16];
    while ((filled = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
      read.append(buffer, filled);
    }
    return std::move(read);
  });
  if (std::ferror(file)) throw FileError(path, SystemReason(errno));
  return bytes;
}

bool StartsWith(std::string_view bytes, std::string_view prefix) {
  return bytes.substr(0, prefix.size()) == prefix;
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

bool HasByteOrderMark(std::string_view bytes) {
  return StartsWith(bytes, kUtf8Bom) || StartsWith(bytes, kUtf16LeBom) ||
         StartsWith(bytes, kUtf16BeBom);
}

// Encodes a Unicode file's text to Windows-1251.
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

// Counts as WeighUtf8 does; with `decisively` set, stops once the bytes left
// could not bring the count to UTF-8 even if all of them were well-formed
// sequences of two bytes. Windows-1251 text, whose letters are nearly all
// malformed sequences, is then told after a small part of it.
Utf8Evidence Weigh(std::string_view bytes, bool decisively) {
  constexpr std::size_t kBetweenChecks = std::size_t{1} << 16;
  Utf8Evidence evidence;
  std::size_t next_check = kBetweenChecks;
  for (std::size_t i = 0; i < bytes.size();) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
    } else if (const std::size_t length = utf8::SequenceLength(bytes, i); length > 0) {
      ++evidence.well_formed;
      i += length;
    } else {
      ++evidence.malformed;
      i += utf8::IllFormedLength(bytes, i);
    }
    if (decisively && i >= next_check) {
      next_check = i + kBetweenChecks;
      const std::size_t most_well_formed = evidence.well_formed + (bytes.size() - i) / 2;
      if (evidence.malformed > most_well_formed / Utf8Evidence::kWellFormedPerMalformed) break;
    }
  }
  return evidence;
}

// Whether `bytes` are read as Unicode, and what kAuto weighed to say so.
bool ReadsAsUnicode(std::string_view bytes, Encoding encoding, Utf8Evidence& evidence) {
  if (encoding != Encoding::kAuto) return encoding == Encoding::kUtf8;
  if (HasByteOrderMark(bytes)) return true;
  evidence = Weigh(bytes, true);
  return evidence.IsUtf8();
}

std::string_view UpToZero(std::string_view text) { return text.substr(0, text.find('\0')); }

}  // namespace

FileError::FileError(std::string path, std::string reason)
    : std::runtime_error("Cannot open file \"" + path + "\". " + reason),
      path_(std::move(path)),
      reason_(std::move(reason)) {}

std::string ReadBytes(const std::string& path) {
  const OpenFile opened = OpenRegularFile(path);
  return ReadRest(path, opened.file.get(), std::string(), opened.size);
}

Utf8Evidence WeighUtf8(std::string_view bytes) { return Weigh(bytes, false); }

std::string NormalizeLineBreaks(std::string_view text) {
  std::string out;
  port::ReserveInHugePages(out, text.size() + text.size() / 16);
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

Decoded Decode(std::string_view bytes, Encoding encoding) {
  // Up to the first zero byte; cutting before the line breaks are made gives
  // the same text with less work.
  Decoded decoded;
  decoded.text = ReadsAsUnicode(bytes, encoding, decoded.evidence)
                     ? NormalizeLineBreaks(UpToZero(DecodeUnicode(bytes, encoding)))
                     : NormalizeLineBreaks(UpToZero(bytes));
  return decoded;
}

std::string DecodeBytes(std::string_view bytes, Encoding encoding) {
  return Decode(bytes, encoding).text;
}

Decoded LoadDecoded(const std::string& path, Encoding encoding) {
  const std::string bytes = ReadBytes(path);
  return TooLargeAsFileError(path, [&bytes, encoding] { return Decode(bytes, encoding); });
}

std::string Load(const std::string& path, Encoding encoding) {
  return LoadDecoded(path, encoding).text;
}

void RawText::ReleasePages::operator()(char* pages) const { port::FreePages(pages, bytes); }

RawText::RawText(std::string bytes, Encoding encoding) : decoded_(std::move(bytes)) {
  Decide(encoding);
}

RawText::RawText(Pages pages, std::size_t size, Encoding encoding)
    : pages_(std::move(pages)), pages_size_(size) {
  Decide(encoding);
}

void RawText::Release(std::string_view stretch) {
  if (pages_) port::ReleasePages(pages_.get() + (stretch.data() - pages_.get()), stretch.size());
}

void RawText::Decide(Encoding encoding) {
  if (ReadsAsUnicode(Whole(), encoding, evidence_)) {
    std::string text = DecodeUnicode(Whole(), encoding);
    pages_.reset();
    decoded_ = std::move(text);
  }
  length_ = UpToZero(Whole()).size();
}

RawText LoadRaw(const std::string& path, Encoding encoding) {
  const OpenFile opened = OpenRegularFile(path);
  std::FILE* file = opened.file.get();
  if (opened.size < port::kHugePageWorthy) {
    std::string bytes = ReadRest(path, file, std::string(), opened.size);
    return TooLargeAsFileError(path, [&] { return RawText(std::move(bytes), encoding); });
  }
  // A large file goes to pages of its own that the system hands out zeroed in
  // huge steps, rather than to a string that would be zeroed again by hand.
  return TooLargeAsFileError(path, [&] {
    RawText::Pages pages(static_cast<char*>(port::AllocatePages(opened.size)),
                         RawText::ReleasePages{opened.size});
    const std::size_t filled = std::fread(pages.get(), 1, opened.size, file);
    const int next = filled == opened.size ? std::fgetc(file) : EOF;
    if (std::ferror(file)) throw FileError(path, SystemReason(errno));
    if (next == EOF) return RawText(std::move(pages), filled, encoding);
    // It grew while being read: the rest follows, as ReadBytes takes it.
    std::string bytes(pages.get(), filled);
    bytes += static_cast<char>(next);
    pages.reset();
    return RawText(ReadRest(path, file, std::move(bytes), 0), encoding);
  });
}

}  // namespace textfile
