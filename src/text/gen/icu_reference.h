// The Windows-1251 encoding of Unicode computed from ICU's character data:
// the reference from which the checked-in tables of cp1251.cpp are generated
// and against which the tests compare them. Only the generator and the tests
// link it; the program itself needs no ICU.
//
// A code point the code page holds is its byte; a combining mark is dropped;
// any other code point is the single letter that remains of its
// compatibility decomposition once combining marks are dropped, when the code
// page holds that letter (é gives e), and otherwise '?'.

#ifndef VARNOLT_TEXT_GEN_ICU_REFERENCE_H_
#define VARNOLT_TEXT_GEN_ICU_REFERENCE_H_

#include <string>

namespace icu_reference {

// True for the combining marks (general categories Mn, Mc and Me).
bool IsCombiningMark(char32_t c);

// The encoding of one code point: one byte, or nothing for a combining mark.
std::string Encode(char32_t c);

// The encoding of `base` followed by the combining mark `mark` when the pair
// is composed first (canonical composition), as the program's compose mode
// asks: the code points of the composed form encoded one by one.
std::string EncodeComposed(char32_t base, char32_t mark);

// The ICU and Unicode versions the reference reflects, for the table's header.
std::string Versions();

}  // namespace icu_reference

#endif  // VARNOLT_TEXT_GEN_ICU_REFERENCE_H_
