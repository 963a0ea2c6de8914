// Test helper: writes Windows-1251 Texts as readable UTF-8 literals.

#ifndef VARNOLT_TESTS_SUPPORT_CP1251_LITERALS_H_
#define VARNOLT_TESTS_SUPPORT_CP1251_LITERALS_H_

#include <string>
#include <string_view>

#include "text/cp1251.h"

// "Привет"_cp is the Windows-1251 Text of the UTF-8 literal.
inline std::string operator""_cp(const char* utf8, std::size_t size) {
  return cp1251::FromUtf8(std::string_view(utf8, size));
}

#endif  // VARNOLT_TESTS_SUPPORT_CP1251_LITERALS_H_
