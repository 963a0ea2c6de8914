/*
 * Checks how the bytes of a file become Windows-1251 text with CR LF line breaks. The decoding
 * tests pass byte strings straight to the decoder: in automatic mode a byte order mark settles the
 * encoding, and without one the well-formed UTF-8 sequences are weighed against the malformed
 * ones. The loading tests go through real paths, mostly in a ScratchDir, and cover error messages,
 * memory given back and paths that are not regular files. Expected texts are written as UTF-8
 * literals and converted with _cp.
 */
#include "text/text_file.h"

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstring>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "support/cp1251_literals.h"
#include "support/scratch_dir.h"

namespace {

using textfile::Encoding;

// Russian prose of the kind users compare: dialogue, quotes, dashes, an
// all-capitals heading with Ё, numbers and a few Latin words.
const char kProse[] =
    "ГЛАВА ПЕРВАЯ. ВСЁ ЕЩЁ ЗИМА\n"
    "\n"
    "— Ну что, Фёдор Ильич, опять «Вестник» читаете? — спросила она, снимая пальто.\n"
    "Он отложил газету: на третьей странице был отчёт о заседании № 17, "
    "а ниже — объявление фирмы Smith & Co. о продаже ёлочных игрушек.\n"
    "За окном шёл снег; часы пробили четверть восьмого, и в доме стало тихо…\n";

TEST(TextFileTest, RecognisesUnicodeFilesInAutoMode) {
  const std::string expected = "Ёлка №1"_cp;
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The UTF-16 cases pass their length of 16 because they contain zero bytes, at which a plain
  // literal would end. The big-endian one is split before its last 1, which would otherwise be
  // read as part of the octal escape.
  const Case cases[] = {
      {"UTF-8 without mark", "Ёлка №1"},
      {"UTF-8 with mark", "\xEF\xBB\xBFЁлка №1"},
      {"UTF-16LE", std::string("\xFF\xFE\x01\x04\x3B\x04\x3A\x04\x30\x04 \0\x16!1\0", 16)},
      {"UTF-16BE", std::string("\xFE\xFF\x04\x01\x04\x3B\x04\x3A\x04\x30\0 !\x16\0" "1", 16)},
      {"Windows-1251", expected},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(textfile::DecodeBytes(c.bytes, Encoding::kAuto), expected) << c.name;
  }
}

TEST(TextFileTest, Windows1251ProseStaysWindows1251) {
  // The prose must end in a line feed. Without it, the last find in the loop below would return
  // npos, end + 1 would wrap to 0 and the loop would start over.
  const std::string prose = cp1251::FromUtf8(kProse);
  // Capitals before Ё, », № and … form well-formed two-byte UTF-8 sequences;
  // they must not outweigh the letters around them.
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"the whole text", prose},
      {"the heading alone", prose.substr(0, prose.find('\n'))},
      {"capitals and marks", "ВСЁ ЕЩЁ «ЛЁД»"_cp},
  };
  for (const auto& c : cases) {
    const textfile::Decoded decoded = textfile::Decode(c.bytes, Encoding::kAuto);
    // Decode also turns line feeds into CR LF, so the expected text needs the same treatment.
    EXPECT_EQ(decoded.text, textfile::NormalizeLineBreaks(c.bytes)) << c.name;
    EXPECT_FALSE(decoded.evidence.IsUtf8()) << c.name;
  }
  // Each line is also judged alone, where there is less evidence to go by. The empty line is among
  // them.
  for (std::size_t start = 0, end; start < prose.size(); start = end + 1) {
    end = prose.find('\n', start);
    const std::string line = prose.substr(start, end - start);
    EXPECT_EQ(textfile::DecodeBytes(line, Encoding::kAuto), line);
  }
}

TEST(TextFileTest, DamagedUtf8StaysUtf8WithEachMalformedSequenceAsQuestionMark) {
  const std::string utf8 = "Ёлка в лесу — зелёная";
  // The dash takes three bytes, E2 80 94. The lost-byte case leaves out the middle one, and the
  // remaining E2 94 counts as a single malformed sequence.
  const std::size_t dash = utf8.find("—");
  // The count is of sequences, not bytes. The pasted word is E5 EB FC in Windows-1251, none of
  // which is followed by a continuation byte, so it gives three. "Привет" takes 12 bytes, and
  // cutting it to 11 leaves five whole letters and one malformed sequence.
  const struct {
    const char* name;
    std::string bytes;
    std::string text;
    std::size_t malformed;
  } cases[] = {
      {"clean", utf8, "Ёлка в лесу — зелёная"_cp, 0},
      {"cut in its last letter", utf8.substr(0, utf8.size() - 1), "Ёлка в лесу — зелёна?"_cp, 1},
      {"a lost byte", utf8.substr(0, dash + 1) + utf8.substr(dash + 2), "Ёлка в лесу ? зелёная"_cp, 1},
      {"a stray byte", "\x80" + utf8, "?Ёлка в лесу — зелёная"_cp, 1},
      {"a Windows-1251 word pasted in", utf8 + " " + "ель"_cp, "Ёлка в лесу — зелёная ???"_cp, 3},
      {"short and cut", std::string("Привет").substr(0, 11), "Приве?"_cp, 1},
  };
  for (const auto& c : cases) {
    const textfile::Decoded decoded = textfile::Decode(c.bytes, Encoding::kAuto);
    EXPECT_EQ(decoded.text, c.text) << c.name;
    EXPECT_EQ(decoded.evidence.malformed, c.malformed) << c.name;
  }
}

TEST(TextFileTest, MalformedSequencesOutweighingWellFormedOnesMeanWindows1251) {
  // One malformed sequence may stand among four well-formed ones, no more.
  const struct {
    std::string bytes;
    // The limit is four well-formed sequences for each malformed one: 4 to 1 and 8 to 2 pass, 3 to
    // 1 and 7 to 2 do not. Plain ASCII has neither kind and is not counted as UTF-8.
    bool utf8;
  } cases[] = {
      {"абвг\xFF", true},
      {"абв\xFF", false},
      {"абвгдежз\xFF\xFF", true},
      {"абвгдеж\xFF\xFF", false},
      {"\xFF", false},
      {"ascii only", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(textfile::WeighUtf8(c.bytes).IsUtf8(), c.utf8) << c.bytes;
    // Bytes not judged to be UTF-8 are taken as Windows-1251 already and come back unchanged.
    const std::string expected = c.utf8 ? cp1251::FromUtf8(c.bytes) : c.bytes;
    EXPECT_EQ(textfile::DecodeBytes(c.bytes, Encoding::kAuto), expected) << c.bytes;
  }
}

TEST(TextFileTest, ForcedEncodingsAndByteOrderMarksWeighNothing) {
  EXPECT_EQ(textfile::Decode("Ёлка\xFF", Encoding::kUtf8).evidence.malformed, 0u);
  EXPECT_EQ(textfile::Decode("Ёлка\xFF", Encoding::kCp1251).evidence.well_formed, 0u);
  // Without the mark a lone FF is taken as Windows-1251, as the test above shows. The mark settles
  // on UTF-8, where that byte is malformed.
  EXPECT_EQ(textfile::Decode("\xEF\xBB\xBF\xFF", Encoding::kAuto).text, "?");
}

TEST(TextFileTest, ForcedEncodingsTakeTheBytesAsTheyAre) {
  EXPECT_EQ(textfile::DecodeBytes("Ёлка", Encoding::kCp1251), "Ёлка");  // UTF-8 bytes kept
  EXPECT_EQ(textfile::DecodeBytes("\xEF\xBB\xBFЁ", Encoding::kUtf8), "Ё"_cp);
  // A8 is Ё in Windows-1251, but in UTF-8 it is a continuation byte with no lead byte.
  EXPECT_EQ(textfile::DecodeBytes("\xA8", Encoding::kUtf8), "?");
}

TEST(TextFileTest, MakesEveryLineBreakCrLfAndEndsAtTheFirstZero) {
  struct Case {
    std::string bytes;
    std::string expected;
  };
  // Only CR followed by LF is one break; LF followed by CR is two. The case with a zero byte
  // passes its length so that the bytes after the zero reach the decoder.
  const Case cases[] = {
      {"a\nb", "a\r\nb"},
      {"a\rb", "a\r\nb"},
      {"a\r\nb", "a\r\nb"},
      {"a\n\rb", "a\r\n\r\nb"},
      {std::string("ab\0cd", 5), "ab"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(textfile::DecodeBytes(c.bytes, Encoding::kAuto), c.expected);
  }
}

TEST(TextFileTest, ReadsWholeFilesAndReportsWhyOneCannotBeOpened) {
  const test_support::ScratchDir dir;
  const std::string path = dir.Write("sample.txt", "one\ntwo");
  EXPECT_EQ(textfile::Load(path), "one\r\ntwo");

  const std::string missing = dir.Path("missing.txt");
  try {
    textfile::ReadBytes(missing);
    // FAIL returns from the test, so a read that raises no error cannot pass.
    FAIL() << "no error for a missing file";
  } catch (const textfile::FileError& error) {
    EXPECT_EQ(std::string(error.what()),
              "Cannot open file \"" + missing + "\". No such file or directory");
    EXPECT_EQ(error.path(), missing);
  }
}

#if defined(__linux__)
// This process's resident memory, as the system counts it.
std::size_t ResidentBytes() {
  // The first two fields of statm are the total and the resident size, both in pages, hence the
  // multiplication by the page size.
  std::ifstream statm("/proc/self/statm");
  std::size_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

TEST(TextFileTest, LargeRawTextGivesBackWhatIsReadNoMore) {
  const test_support::ScratchDir dir;
  const std::string path = dir.Write("large.txt", std::string(std::size_t{32} << 20, 'a'));
  textfile::RawText raw = textfile::LoadRaw(path);
  // Measured once the text is loaded. The second measurement is taken while raw still exists, so
  // the drop comes from Release and not from its destructor.
  const std::size_t before = ResidentBytes();
  raw.Release(raw.text());
  // Of the 32 MiB loaded at least 24 must go back, which leaves room for memory that is kept or
  // used elsewhere.
  EXPECT_GE(before - ResidentBytes(), std::size_t{24} << 20);
}

TEST(TextFileTest, ReadsFilesWhoseSizeIsNotKnownInAdvance) {
  // The system gives the size of these as 0.
  EXPECT_NE(textfile::ReadBytes("/proc/self/status").find("Name:"), std::string::npos);
}
#endif

// Named pipes, sockets and devices as POSIX makes them.
#if !defined(_WIN32)
// The message of the error that reading `path` raises. The read runs on a
// thread of its own, so that one which blocks fails the test instead of
// hanging it.
std::string ReadError(const std::string& path) {
  // The path is captured by value because a blocked thread can outlive this call. A read that
  // succeeds returns its byte count, which matches none of the expected messages.
  std::packaged_task<std::string()> read([path]() -> std::string {
    try {
      return "read " + std::to_string(textfile::ReadBytes(path).size()) + " bytes";
    } catch (const textfile::FileError& error) {
      return error.what();
    }
  });
  std::future<std::string> result = read.get_future();
  // Detached, since joining a blocked thread would hang the test. The future of a packaged_task
  // does not wait in its destructor, unlike one from std::async.
  std::thread(std::move(read)).detach();
  if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    return "still reading after 10 seconds";
  }
  return result.get();
}

TEST(TextFileTest, RefusesWhatCannotBeReadToAnEnd) {
  const test_support::ScratchDir dir;
  const std::string fifo = dir.Path("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
  const std::string socket_path = dir.Path("socket");
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path is a short fixed array. The strict comparison leaves room for the terminating null
  // that strcpy writes.
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socket_path.c_str());
  // Binding is what creates the socket's entry in the folder.
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0)
      << std::strerror(errno);

  // Opening a pipe that has no writer can block, and /dev/zero never ends, so a plain read of
  // either would not finish. Path("") joins an empty name to the folder, which gives the folder
  // itself with a trailing separator.
  const struct {
    std::string path;
    const char* reason;
  } cases[] = {
      {fifo, "It is a named pipe, not a regular file."},
      {socket_path, "It is a socket, not a regular file."},
      {"/dev/zero", "It is a device, not a regular file."},
      {dir.Path(""), "It is a folder, not a file."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadError(c.path), "Cannot open file \"" + c.path + "\". " + c.reason);
  }
  ::close(listener);
}
#endif

}  // namespace
