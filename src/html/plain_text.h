// The shortcut for sources that hold no markup at all, which is what users
// paste most of the time: such a source parses into a body of one run of
// text, so its inner text is the text with white space collapsed, computed
// here without a parse and equal to what the full conversion gives.
//
// All text here is single-byte Windows-1251.

#ifndef VARNOLT_HTML_PLAIN_TEXT_H_
#define VARNOLT_HTML_PLAIN_TEXT_H_

#include <string>
#include <string_view>

#include "engine/udShingles.h"

namespace html {

// True when the parser would read `source` as text and nothing else: it has
// no '<' and no '&', and no character that the parser drops or replaces (the
// control characters other than TAB, LF, FF and CR, DEL, and 0x98, which
// stands for a C1 control).
bool IsPlainText(std::string_view source);

// The inner text of a plain-text source: every run of SPACE, TAB, LF, FF and
// CR is one space, dropped at both ends; a no-break space is kept as a space.
// With `map`, also gives where the text came from: every run between spaces
// is a copy of the source.
// REQUIRES: IsPlainText(source).
std::string PlainInnerText(std::string_view source, udShingles::SourceMap* map = nullptr);

}  // namespace html

#endif  // VARNOLT_HTML_PLAIN_TEXT_H_
