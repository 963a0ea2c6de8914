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

#include <stdexcept>
#include <string>
#include <string_view>

namespace textfile {

// How the bytes of a file are taken.
enum class Encoding {
  kAuto,    // Unicode when the file has a UTF-8 or UTF-16 byte-order mark, or is
            // valid UTF-8 with at least one multi-byte sequence; else Windows-1251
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

// Reads the whole file. Throws FileError when it cannot be opened (missing, no
// permission, not a regular file), read, or held in memory. Opening never
// waits, not even on a named pipe.
std::string ReadBytes(const std::string& path);

// Turns a file's bytes into a Text: decoding as `encoding` says, then CR LF
// for every line break (a lone CR or a lone LF becomes CR LF), then the text up
// to its first zero byte.
std::string DecodeBytes(std::string_view bytes, Encoding encoding);

// Makes every line break CR LF: CR LF stays, a lone CR or LF becomes CR LF.
std::string NormalizeLineBreaks(std::string_view text);

// ReadBytes followed by DecodeBytes.
std::string Load(const std::string& path, Encoding encoding = Encoding::kAuto);

}  // namespace textfile

#endif  // VARNOLT_TEXT_TEXT_FILE_H_
