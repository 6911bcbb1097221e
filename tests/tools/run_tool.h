#pragma once
// Runs one of the built programs as a user would from a shell: its own process, a working
// folder, an environment of the test's choosing, and what it printed kept for the checks.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace quavel::testing {

struct ToolRun {
  int exit_code = -1;  // -1 when it did not exit normally
  std::string out, err;
};

struct ToolOptions {
  std::filesystem::path cwd;  // empty: the test's own
  // Variables set (or, with an empty value, removed) on top of the test's environment.
  std::map<std::string, std::string> env;
};

// argv[0] is a path, or a name looked up in PATH as a shell would.
ToolRun RunTool(const std::vector<std::string>& argv, const ToolOptions& options = {});

// A file's whole contents (empty when it cannot be read).
std::string Slurp(const std::filesystem::path& p);

// A program built into the build tree: tools/<name>/<name>, or assets/quavel-assets.
std::filesystem::path BuiltTool(const std::string& name);

}  // namespace quavel::testing
