/*
 * Starts the program with posix_spawn, its three standard streams redirected by file actions, then
 * blocks until it ends and turns the wait status into an exit code.
 */
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "support/process.h"

extern char** environ;

namespace test_support::detail {

int RunToEnd(const std::string& program, const std::vector<std::string>& args,
             const std::filesystem::path& out, const std::filesystem::path& err) {
  // The pointers borrow the strings' own buffers, and posix_spawn finds the end of the list by the
  // closing null.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  const int error = posix_spawn(&pid, program.c_str(), &files, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  // posix_spawn returns its error number instead of setting errno.
  if (error != 0) throw std::runtime_error(program + ": " + std::strerror(error));

  int status = 0;
  // A signal handled in this process can interrupt the wait, so EINTR means waiting again.
  while (waitpid(pid, &status, 0) == -1 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace test_support::detail
