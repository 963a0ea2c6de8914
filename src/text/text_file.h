// Reading text files the way both the window and the command-line tool load
// them: the file's bytes are read whole, Unicode files are recognised and
// encoded to Windows-1251, every line break becomes CR LF, and the text ends at
// its first zero byte. Files are opened read-only and never written.
//
// Only regular files are read: a named pipe, a socket or a device could make
// the read wait for ever or never end, so it is refused before anything is
// read from it.

#ifndef VARNOLT_TEXT_TEXT_FILE_H_
#define VARNOLT_TEXT_TEXT_FILE_H_

#include <cstddef>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace textfile {

// How the bytes of a file are taken.
enum class Encoding {
  kAuto,    // Unicode when the file has a UTF-8 or UTF-16 byte-order mark, or
            // when WeighUtf8 finds it UTF-8; else Windows-1251
  kCp1251,  // the bytes are Windows-1251 characters as they stand
  kUtf8,    // the bytes are UTF-8 (a leading byte-order mark is dropped)
};

// Raised when a file cannot be opened or read. what() is the full message,
// "Cannot open file \"PATH\". REASON"; path() and reason() give the parts.
class FileError : public std::runtime_error {
 public:
  FileError(std::string path, std::string reason);
  const std::string& path() const { return path_; }
  const std::string& reason() const { return reason_; }

 private:
  std::string path_;
  std::string reason_;
};

// The reason given for a file that does not fit in memory.
inline constexpr char kTooLarge[] = "The file is too large to hold in memory.";

// The file system's path for a file name in UTF-8, as paths are on every
// platform here; on Windows a std::string path would be read in the ANSI code
// page.
std::filesystem::path NativePath(const std::string& path);

// Why a file of this type is neither read nor written, or nullptr for a
// regular file (a folder, a named pipe, a socket or a device).
const char* NotRegularReason(std::filesystem::file_type type);

// Reads the whole file. Throws FileError when it cannot be opened (missing, no
// permission, not a regular file), read, or held in memory. Opening never
// waits, not even on a named pipe.
std::string ReadBytes(const std::string& path);

// What tells a UTF-8 file from a Windows-1251 one that has no byte-order mark.
//
// Windows-1251 Russian text is almost never well-formed UTF-8: its small
// letters (0xE0-0xFF) open three- and four-byte sequences or none, and the
// next byte is mostly another letter, never a continuation byte. A capital
// letter followed by one of the code page's punctuation marks or by Ё/ё
// («Я»», «ВСЁ») does form a two-byte sequence, but each such pair stands among
// many letters that do not. A UTF-8 file that was cut, or had a few bytes
// damaged, keeps nearly all of its sequences whole.
//
// So the bytes are UTF-8 when they hold at least one well-formed multi-byte
// sequence and at most one malformed sequence for every kWellFormedPerMalformed
// well-formed ones. A UTF-8 text of five letters survives one cut character.
// Real Windows-1251 prose is far from the line: of 118 Russian texts converted
// from Debian's documentation and fortune packages (4.4 MB) and their 23 308
// paragraphs taken one by one, none was read as UTF-8, and the one that came
// nearest had one well-formed sequence for ten malformed ones.
struct Utf8Evidence {
  static constexpr std::size_t kWellFormedPerMalformed = 4;

  std::size_t well_formed = 0;  // well-formed sequences of two to four bytes
  std::size_t malformed = 0;    // maximal ill-formed subsequences, each read as '?'

  bool IsUtf8() const {
    return well_formed > 0 && malformed <= well_formed / kWellFormedPerMalformed;
  }
};

// Counts the well-formed and malformed UTF-8 sequences in `bytes`.
Utf8Evidence WeighUtf8(std::string_view bytes);

// A file's Text and what its encoding was chosen on.
struct Decoded {
  std::string text;
  // What Encoding::kAuto weighed to choose between UTF-8 and Windows-1251:
  // WeighUtf8's counts when the text was read as UTF-8, else those of the
  // part weighed before the choice was sure; all zero when a byte-order mark
  // or a forced encoding decided.
  Utf8Evidence evidence;
};

// Turns a file's bytes into a Text: decoding as `encoding` says, then CR LF
// for every line break (a lone CR or a lone LF becomes CR LF), then the text up
// to its first zero byte.
Decoded Decode(std::string_view bytes, Encoding encoding);

// Decode's text alone.
std::string DecodeBytes(std::string_view bytes, Encoding encoding);

// Makes every line break CR LF: CR LF stays, a lone CR or LF becomes CR LF.
std::string NormalizeLineBreaks(std::string_view text);

// ReadBytes followed by Decode. A text that does not fit in memory once
// decoded is a FileError too.
Decoded LoadDecoded(const std::string& path, Encoding encoding = Encoding::kAuto);

// LoadDecoded's text alone.
std::string Load(const std::string& path, Encoding encoding = Encoding::kAuto);

// A file's text for splitting into words straight from the file, with no
// copy made to rewrite it: Decode's text except that its line breaks are left
// as the file has them. Decode would make every CR and LF byte part of a CR
// LF pair, so deleting every CR and LF byte of text() leaves what deleting
// every pair of Decode's text leaves. A Windows-1251 file's text is its bytes
// as read, in memory of their own that nothing zeroed or copied twice.
class RawText {
 public:
  RawText() = default;
  RawText(std::string bytes, Encoding encoding);

  // Up to the first zero byte.
  std::string_view text() const { return Whole().substr(0, length_); }
  // What Encoding::kAuto weighed, as in Decoded.
  const Utf8Evidence& evidence() const { return evidence_; }

  // Gives back the memory under `stretch`, a part of text() that is read no
  // more: a large Windows-1251 file's pages, so a file split once from front
  // to back never holds all its bytes at once. What the stretch held must not
  // be read again.
  void Release(std::string_view stretch);

 private:
  friend RawText LoadRaw(const std::string& path, Encoding encoding);
  struct ReleasePages {
    std::size_t bytes;
    void operator()(char* pages) const;
  };
  using Pages = std::unique_ptr<char[], ReleasePages>;

  RawText(Pages pages, std::size_t size, Encoding encoding);
  void Decide(Encoding encoding);
  std::string_view Whole() const {
    return pages_ ? std::string_view(pages_.get(), pages_size_) : std::string_view(decoded_);
  }

  Pages pages_;  // a large file's bytes as read, while they are the text
  std::size_t pages_size_ = 0;
  std::string decoded_;  // the text otherwise: a small file's bytes or a Unicode file's text
  std::size_t length_ = 0;
  Utf8Evidence evidence_;
};

// Reads a file as LoadDecoded does, for RawText.
RawText LoadRaw(const std::string& path, Encoding encoding = Encoding::kAuto);

}  // namespace textfile

#endif  // VARNOLT_TEXT_TEXT_FILE_H_
