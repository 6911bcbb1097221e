/*
 * Runs a program as a child process, waits for it with no time limit, and returns its exit code
 * and output. Output goes to files in a temporary folder rather than pipes, so a talkative child
 * cannot block on a full pipe. They are read back only once the wait is over.
 */
#include "tools/run_tool.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "support/machine_fixture.h"

extern char** environ;

namespace quavel::testing {

std::string Slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

ToolRun RunTool(const std::vector<std::string>& argv, const ToolOptions& options) {
  ToolRun run;
  TempDir capture;
  const auto out = capture.path() / "out", err = capture.path() / "err";

  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string var(*e);
    // Every name in options.env is dropped here; one with an empty value is not added back below,
    // which removes it.
    if (!options.env.count(var.substr(0, var.find('=')))) env.push_back(var);
  }
  for (const auto& [name, value] : options.env)
    if (!value.empty()) env.push_back(name + "=" + value);
  // These arrays point into the strings' own storage, so env must be complete before they are
  // filled.
  std::vector<char*> envp, args;
  for (auto& v : env) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv_copy = argv;
  for (auto& a : argv_copy) args.push_back(a.data());
  args.push_back(nullptr);

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // A child that reads its input gets end of file at once.
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (!options.cwd.empty()) posix_spawn_file_actions_addchdir_np(&fa, options.cwd.c_str());
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  // On a failed start exit_code stays -1 and err holds this message.
  if (rc != 0) {
    run.err = "cannot start " + argv[0];
    return run;
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  run.out = Slurp(out);
  run.err = Slurp(err);
  return run;
}

std::filesystem::path BuiltTool(const std::string& name) {
  std::filesystem::path bin(QUAVEL_BINARY_DIR);
  if (name == "quavel-assets") return bin / "assets" / name;
  return bin / "tools" / name / name;
}

}  // namespace quavel::testing
