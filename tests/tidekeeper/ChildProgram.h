// ChildProgram - starts a program of the build with the test's environment plus a few variables,
// its standard error kept in a file, and waits for its end.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace tessivane::testing {

class ChildProgram {
public:
  // Starts program with arguments; environment entries ("NAME=value") are added to the test's own;
  // the descriptors in inherited stay open in the child.
  ChildProgram(const std::filesystem::path& program, std::vector<std::string> arguments,
               std::vector<std::string> environment, std::filesystem::path errorFile,
               const std::vector<int>& inherited = {})
      : errorFile_(std::move(errorFile)) {
    std::vector<std::string> argumentTexts{program.string()};
    argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& text : argumentTexts) argv.push_back(text.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (char** entry = environ; *entry != nullptr; ++entry) envp.push_back(*entry);
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Descriptors are passed by number; the spawn keeps those without close-on-exec open.
    for (int descriptor : inherited) ::fcntl(descriptor, F_SETFD, 0);
    started_ = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_TRUE(started_) << program;
  }
  ~ChildProgram() {
    if (started_ && !status_) {
      ::kill(pid_, SIGKILL);
      (void)exitStatus();
    }
  }
  ChildProgram(const ChildProgram&) = delete;
  ChildProgram& operator=(const ChildProgram&) = delete;

  // The exit status once the program has ended; none when it did not exit normally.
  std::optional<int> exitStatus() {
    if (!started_) return std::nullopt;
    if (!status_) {
      int status = 0;
      while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
      status_ = status;
    }
    if (!WIFEXITED(*status_)) return std::nullopt;
    return WEXITSTATUS(*status_);
  }

  std::string standardError() const {
    std::ifstream file(errorFile_);
    return std::string(std::istreambuf_iterator<char>(file), {});
  }

private:
  std::filesystem::path errorFile_;
  pid_t pid_ = 0;
  bool started_ = false;
  std::optional<int> status_;
};

}  // namespace tessivane::testing
