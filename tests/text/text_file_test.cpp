#include "text/text_file.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <thread>

#include "cli/scratch_dir.h"
#include "support/cp1251_literals.h"

namespace {

using textfile::Encoding;

TEST(TextFileTest, RecognisesUnicodeFilesInAutoMode) {
  const std::string expected = "Ёлка №1"_cp;
  struct Case {
    const char* name;
    std::string bytes;
  };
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

TEST(TextFileTest, ForcedEncodingsTakeTheBytesAsTheyAre) {
  EXPECT_EQ(textfile::DecodeBytes("Ёлка", Encoding::kCp1251), "Ёлка");  // UTF-8 bytes kept
  EXPECT_EQ(textfile::DecodeBytes("\xEF\xBB\xBFЁ", Encoding::kUtf8), "Ё"_cp);
  EXPECT_EQ(textfile::DecodeBytes("\xA8", Encoding::kUtf8), "?");
}

TEST(TextFileTest, MakesEveryLineBreakCrLfAndEndsAtTheFirstZero) {
  struct Case {
    std::string bytes;
    std::string expected;
  };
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
  const cli_test::ScratchDir dir;
  const std::string path = dir.Write("sample.txt", "one\ntwo");
  EXPECT_EQ(textfile::Load(path), "one\r\ntwo");

  const std::string missing = dir.Path("missing.txt");
  try {
    textfile::ReadBytes(missing);
    FAIL() << "no error for a missing file";
  } catch (const textfile::FileError& error) {
    EXPECT_EQ(std::string(error.what()),
              "Cannot open file \"" + missing + "\". No such file or directory");
    EXPECT_EQ(error.path(), missing);
  }
}

#if defined(__linux__)
TEST(TextFileTest, ReadsFilesWhoseSizeIsNotKnownInAdvance) {
  // The system gives the size of these as 0.
  EXPECT_NE(textfile::ReadBytes("/proc/self/status").find("Name:"), std::string::npos);
}
#endif

// The message of the error that reading `path` raises. The read runs on a
// thread of its own, so that one which blocks fails the test instead of
// hanging it.
std::string ReadError(const std::string& path) {
  std::packaged_task<std::string()> read([path]() -> std::string {
    try {
      return "read " + std::to_string(textfile::ReadBytes(path).size()) + " bytes";
    } catch (const textfile::FileError& error) {
      return error.what();
    }
  });
  std::future<std::string> result = read.get_future();
  std::thread(std::move(read)).detach();
  if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    return "still reading after 10 seconds";
  }
  return result.get();
}

TEST(TextFileTest, RefusesWhatCannotBeReadToAnEnd) {
  const cli_test::ScratchDir dir;
  const std::string fifo = dir.Path("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
  const std::string socket_path = dir.Path("socket");
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socket_path.c_str());
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0)
      << std::strerror(errno);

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

}  // namespace
