#pragma once

// Starting the program itself from a test, with its output in files.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace programrun {

inline std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Starts args (args[0] the program) with stdout into out and stderr into err (or nowhere);
// returns the process id, or -1.
inline pid_t Spawn(const std::vector<std::string>& args, const std::filesystem::path& out,
                   const std::filesystem::path& err = "/dev/null") {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// Runs args to its end: its exit code, or -1 when it did not exit normally.
inline int RunToEnd(const std::vector<std::string>& args, const std::filesystem::path& out,
                    const std::filesystem::path& err = "/dev/null") {
    pid_t pid = Spawn(args, out, err);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// How a finished child process went: its exit code (-1 when it did not exit normally), its peak
// resident size and its wall time.
struct Usage {
    int exitCode = -1;
    long peakKiB = 0;  // ru_maxrss
    double seconds = 0.0;
};

// Runs args to its end with extra variables added to the environment, and measures it.
inline Usage RunMeasured(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv,
                         const std::filesystem::path& out, const std::filesystem::path& err = "/dev/null") {
    std::vector<std::string> env = extraEnv;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    std::vector<char*> argv, envp;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    Usage usage;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return usage;
    int status = 0;
    rusage ru{};
    if (::wait4(pid, &status, 0, &ru) != pid) return usage;
    usage.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    usage.peakKiB = ru.ru_maxrss;
    usage.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return usage;
}

// Runs one test of the running test binary in a fresh process of its own (a clean peak size, and
// no fork of a process with threads); the test is usually a DISABLED_ one that reads its input from
// the environment.
inline Usage RunOwnTest(const std::string& test, const std::vector<std::string>& extraEnv,
                        const std::filesystem::path& out, const std::filesystem::path& err = "/dev/null") {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    return RunMeasured({self, "--gtest_filter=" + test, "--gtest_also_run_disabled_tests"}, extraEnv, out, err);
}

}  // namespace programrun
