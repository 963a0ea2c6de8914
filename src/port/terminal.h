// Whether the tool's standard output is a terminal that shows colour, so that
// it may mark text with ANSI colour sequences there and plainly elsewhere.

#ifndef VARNOLT_PORT_TERMINAL_H_
#define VARNOLT_PORT_TERMINAL_H_

namespace port {

// True when standard output is a terminal that understands ANSI colour. On
// Windows this switches the console to such sequences, which it holds back
// otherwise.
bool StandardOutputShowsColour();

}  // namespace port

#endif  // VARNOLT_PORT_TERMINAL_H_
