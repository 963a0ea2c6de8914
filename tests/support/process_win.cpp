/*
 * Joins the quoted arguments into the single command line that Windows hands to a process, starts
 * it with inheritable handles as its standard streams, then waits for its exit code. Text is
 * widened from UTF-8 before it is quoted.
 */
#include <windows.h>

#include <stdexcept>

#include "support/process.h"

namespace test_support::detail {
namespace {

std::wstring Wide(const std::string& utf8) {
  // MultiByteToWideChar rejects a length of zero, so empty text never reaches it.
  if (utf8.empty()) return {};
  // The first call only measures. With an explicit length, no terminating null is counted.
  const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                       nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
  return wide;
}

// Quotes one argument so that the C runtime's parsing (CommandLineToArgvW)
// gives it back unchanged: backslashes count only before a quote.
std::wstring Quoted(const std::wstring& arg) {
  // An empty argument must still become "" or it would vanish from the command line.
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // One backslash before a quote becomes 2 * 1 + 1 = 3: two stand for the backslash and the
    // third escapes the quote. Before other characters the count stays as it was.
    quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  // Trailing backslashes are doubled because the closing quote follows them and would otherwise be
  // escaped.
  quoted.append(2 * backslashes, L'\\');
  return quoted + L"\"";
}

HANDLE Inheritable(const wchar_t* path, DWORD access, DWORD disposition) {
  // TRUE marks the handle itself as inheritable, which CreateProcessW needs besides its own
  // inherit flag.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE handle = CreateFileW(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                              disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open a capture file");
  return handle;
}

}  // namespace

int RunToEnd(const std::string& program, const std::vector<std::string>& args,
             const std::filesystem::path& out, const std::filesystem::path& err) {
  std::wstring command_line = Quoted(Wide(program));
  for (const std::string& arg : args) command_line += L' ' + Quoted(Wide(arg));

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = Inheritable(L"NUL", GENERIC_READ, OPEN_EXISTING);
  startup.hStdOutput = Inheritable(out.c_str(), GENERIC_WRITE, CREATE_ALWAYS);
  startup.hStdError = Inheritable(err.c_str(), GENERIC_WRITE, CREATE_ALWAYS);
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into the command line, so it gets a mutable buffer.
  const BOOL started = CreateProcessW(Wide(program).c_str(), command_line.data(), nullptr,
                                      nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
  // The child holds its own copies by now. Closing before the check frees these handles on failure
  // too.
  CloseHandle(startup.hStdInput);
  CloseHandle(startup.hStdOutput);
  CloseHandle(startup.hStdError);
  if (!started) throw std::runtime_error(program + ": cannot start it");

  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}

}  // namespace test_support::detail
