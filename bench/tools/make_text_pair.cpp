// Writes a generated Russian-like Windows-1251 text and a rewrite of it with
// about 30% of its words changed, both as plain text or, given `html`, marked
// up messily: make_text_pair BYTES LEFT RIGHT [html].

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "common/bench_support.h"

namespace {

bool WriteFile(const char* path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return out.good();
}

}  // namespace

int main(int argc, char** argv) {
  const bool html = argc == 5 && std::string_view(argv[4]) == "html";
  if (argc != 4 && !html) {
    std::fprintf(stderr, "usage: make_text_pair BYTES LEFT RIGHT [html]\n");
    return 2;
  }
  std::string left = bench::MakeRussianLikeText(std::strtoull(argv[1], nullptr, 10), 1);
  std::string right = bench::RewriteText(left, 0.3, 2);
  if (html) {
    left = bench::MarkUpMessily(left, 3);
    right = bench::MarkUpMessily(right, 4);
  }
  if (!WriteFile(argv[2], left) || !WriteFile(argv[3], right)) {
    std::fprintf(stderr, "make_text_pair: cannot write the files\n");
    return 1;
  }
  return 0;
}
