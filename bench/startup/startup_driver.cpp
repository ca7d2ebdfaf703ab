// Starts programs as whole processes, in turn and many times, and prints the medians of their
// wall time and peak resident memory, with the ratio of the first program to each of the others.
// Each program must quit by itself with status 0 (a window once it has been painted, a
// command-line program once it has printed); what it prints is thrown away.
//
// Usage: vfocus-startup-driver RUNS LABEL=PROGRAM [ARGUMENT...] [-- LABEL=PROGRAM [ARGUMENT...]]...
//        (the first is the program measured, the others its baselines)
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Sample {
    double milliseconds;
    long peakKilobytes;
};

struct Program {
    std::string label;
    std::vector<std::string> command; ///< the program's path, then its arguments
    std::vector<double> times;
    std::vector<long> memory;
};

Sample runOnce(const std::vector<std::string> &command)
{
    std::vector<char *> argv;
    for (const std::string &word : command)
        argv.push_back(const_cast<char *>(word.c_str()));
    argv.push_back(nullptr);
    const char *program = argv.front();
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        const int nothing = open("/dev/null", O_WRONLY);
        dup2(nothing, STDOUT_FILENO);
        dup2(nothing, STDERR_FILENO);
        execv(program, argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s did not start and quit cleanly (status %d)\n", program, status);
        std::exit(1);
    }
    const std::chrono::duration<double, std::milli> elapsed =
        std::chrono::steady_clock::now() - start;
    return {elapsed.count(), usage.ru_maxrss};
}

template <typename T> T median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::fprintf(
            stderr,
            "usage: %s RUNS LABEL=PROGRAM [ARGUMENT...] [-- LABEL=PROGRAM [ARGUMENT...]]...\n",
            argv[0]);
        return 2;
    }
    const int runs = std::max(1, std::atoi(argv[1]));
    std::vector<Program> programs;
    for (int i = 2; i < argc; ++i) {
        const std::string argument = argv[i];
        if (programs.empty() || argument == "--") {
            const std::string labelled = argument == "--" && i + 1 < argc ? argv[++i] : argument;
            const std::size_t equals = labelled.find('=');
            if (equals == std::string::npos) {
                std::fprintf(stderr, "'%s' is not LABEL=PROGRAM\n", labelled.c_str());
                return 2;
            }
            programs.push_back({labelled.substr(0, equals), {labelled.substr(equals + 1)}, {}, {}});
        } else {
            programs.back().command.push_back(argument);
        }
    }

    for (const Program &program : programs) // warms the page cache and fontconfig's cache
        runOnce(program.command);
    for (int i = 0; i < runs; ++i) {
        for (Program &program : programs) {
            const Sample sample = runOnce(program.command);
            program.times.push_back(sample.milliseconds);
            program.memory.push_back(sample.peakKilobytes);
        }
    }

    const Program &measured = programs.front();
    const double measuredTime = median(measured.times);
    const double measuredRss = static_cast<double>(median(measured.memory));
    std::printf("%-26s %9s %13s %11s %10s   (medians of %d runs; ratio = %s / this)\n", "program",
                "wall ms", "peak RSS KiB", "time ratio", "RSS ratio", runs, measured.label.c_str());
    for (const Program &program : programs) {
        const double time = median(program.times);
        const long rss = median(program.memory);
        std::printf("%-26s %9.1f %13ld %11.3f %10.3f\n", program.label.c_str(), time, rss,
                    measuredTime / time, measuredRss / static_cast<double>(rss));
    }
}
