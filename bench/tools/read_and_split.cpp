// The floor under the command-line tool's end-to-end speed: reads two files,
// each on a thread of its own, into memory that is not zeroed first, and
// splits them into words of Windows-1251 letters, digits and '_' with every
// CR and LF byte deleted; nothing more. Prints the two word counts:
// read_and_split LEFT RIGHT.

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

namespace {

struct Words {
  std::size_t count = 0;
  std::size_t letters = 0;
};

std::array<bool, 256> WordBytes() {
  std::array<bool, 256> word{};
  for (int c = 0; c < 256; ++c) {
    word[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '_' || c >= 0xC0 || c == 0xA8 || c == 0xB8;
  }
  return word;
}

Words ReadAndSplit(const char* path) {
  const int file = open(path, O_RDONLY);
  if (file < 0) std::exit(1);
  const off_t size = lseek(file, 0, SEEK_END);
  lseek(file, 0, SEEK_SET);
  std::unique_ptr<unsigned char[]> bytes(new unsigned char[size]);  // not zeroed
  off_t filled = 0;
  for (ssize_t got; filled < size && (got = read(file, bytes.get() + filled, size - filled)) > 0;) {
    filled += got;
  }
  close(file);
  static const std::array<bool, 256> word = WordBytes();
  Words words;
  std::size_t length = 0;
  for (off_t i = 0; i < filled; ++i) {
    const unsigned char c = bytes[i];
    if (word[c]) {
      ++length;
    } else if (c != '\r' && c != '\n' && length != 0) {
      ++words.count;
      words.letters += length;
      length = 0;
    }
  }
  if (length != 0) ++words.count;
  return words;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: read_and_split LEFT RIGHT\n");
    return 2;
  }
  Words right;
  std::thread right_side([&] { right = ReadAndSplit(argv[2]); });
  const Words left = ReadAndSplit(argv[1]);
  right_side.join();
  std::printf("%zu %zu\n", left.count, right.count);
  return 0;
}
