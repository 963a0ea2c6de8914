// The program's command-line arguments as UTF-8, whatever the platform hands
// over: on Windows they are read as UTF-16 from the system, so that a file
// name in any script (Cyrillic, say) survives the ANSI code page; elsewhere
// they are argv as given.

#ifndef VARNOLT_PORT_COMMAND_LINE_H_
#define VARNOLT_PORT_COMMAND_LINE_H_

#include <string>
#include <vector>

namespace port {

// The arguments after the program's name, as main() received them.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

}  // namespace port

#endif  // VARNOLT_PORT_COMMAND_LINE_H_
