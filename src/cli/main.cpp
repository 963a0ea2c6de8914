// varnolt-cli: compares text files from a shell. All the work is in
// varnolt_cli_lib; this only hands over the arguments and the streams.

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "cli/run.h"
#include "html/html_to_text.h"
#include "port/command_line.h"
#include "port/terminal.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

int main(int argc, char** argv) {
#if defined(_WIN32)
  // Files and output are bytes; text mode would rewrite line breaks.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> args = port::Utf8Arguments(argc, argv);
  const html::GumboHtmlConverter html;
  // NO_COLOR set to anything but the empty string turns colour off.
  const char* no_colour = std::getenv("NO_COLOR");
  const bool colour =
      port::StandardOutputShowsColour() && (no_colour == nullptr || *no_colour == '\0');
  return cli::Main(args, html, {std::cin, std::cout, std::cerr, colour});
}
