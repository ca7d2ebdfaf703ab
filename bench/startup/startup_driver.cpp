// Starts two programs as whole processes, alternately and many times, and prints the medians of
// their wall time and peak resident memory with the ratio of the second to the first. Each
// program is expected to quit by itself once its window has been painted.
//
// Usage: vfocus-startup-driver RUNS BASELINE MEASURED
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

Sample runOnce(const char *program)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execl(program, program, static_cast<char *>(nullptr));
        std::perror(program);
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
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s RUNS BASELINE MEASURED\n", argv[0]);
        return 2;
    }
    const int runs = std::max(1, std::atoi(argv[1]));
    const char *programs[] = {argv[2], argv[3]};
    std::vector<double> times[2];
    std::vector<long> memory[2];

    runOnce(programs[0]); // warm the page cache and fontconfig's cache for both
    runOnce(programs[1]);
    for (int i = 0; i < runs; ++i) {
        for (int p = 0; p < 2; ++p) {
            const Sample sample = runOnce(programs[p]);
            times[p].push_back(sample.milliseconds);
            memory[p].push_back(sample.peakKilobytes);
        }
    }

    const double time0 = median(times[0]), time1 = median(times[1]);
    const long rss0 = median(memory[0]), rss1 = median(memory[1]);
    std::printf("%-28s %12s %14s   (median of %d runs)\n", "program", "wall ms", "peak RSS KiB",
                runs);
    std::printf("%-28s %12.1f %14ld\n", "bare Qt window", time0, rss0);
    std::printf("%-28s %12.1f %14ld\n", "vfocus", time1, rss1);
    std::printf("%-28s %12.3f %14.3f\n", "ratio", time1 / time0, double(rss1) / double(rss0));
}
