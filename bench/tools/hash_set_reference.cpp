// The yardstick for the command-line tool's end-to-end speed: a
// straightforward comparison that reads both Windows-1251 files into strings,
// splits and truncates the words, and puts a 64-bit hash of every window of
// L words of the right text into a std::unordered_set, then looks up the left
// text's windows. Prints the percentage: hash_set_reference LEFT RIGHT [L].

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

std::string ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

unsigned char ToLower(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDF)) return c + 0x20;
  if (c == 0xA8) return 0xB8;  // Ё
  return c;
}

bool IsWordChar(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c >= 0xE0 ||
         c == 0xB8;
}

std::vector<std::string> Words(const std::string& text) {
  std::string joined;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      ++i;
    } else {
      joined += static_cast<char>(ToLower(static_cast<unsigned char>(text[i])));
    }
  }
  std::vector<std::string> words;
  std::string word;
  for (char c : joined) {
    if (IsWordChar(static_cast<unsigned char>(c))) {
      word += c;
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  if (!word.empty()) words.push_back(word);
  for (std::string& w : words) {
    const std::size_t n = w.size();
    w.resize(n >= 7 ? 6 : n >= 4 ? 3 : n == 3 ? 2 : n);
  }
  return words;
}

std::vector<std::uint64_t> WindowHashes(const std::vector<std::string>& words, std::size_t l) {
  std::vector<std::uint64_t> hashes;
  for (std::size_t i = 0; i + l < words.size(); ++i) {
    std::string shingle;
    for (std::size_t k = i; k < i + l; ++k) {
      shingle += words[k];
      shingle += ' ';
    }
    hashes.push_back(std::hash<std::string>{}(shingle));
  }
  return hashes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: hash_set_reference LEFT RIGHT [L]\n");
    return 2;
  }
  const std::size_t l = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 5;
  const std::vector<std::uint64_t> left = WindowHashes(Words(ReadFile(argv[1])), l);
  const std::vector<std::uint64_t> right = WindowHashes(Words(ReadFile(argv[2])), l);
  const std::unordered_set<std::uint64_t> right_set(right.begin(), right.end());
  std::size_t found = 0;
  for (std::uint64_t hash : left) found += right_set.count(hash);
  std::printf("%d\n", left.empty() ? 0 : static_cast<int>(100 * found / left.size()));
  return 0;
}
