// How many frames are measured at once: no more workers than the processors the process may run
// on, and no more frames than fit in the memory that the run may take.

#include "fits_bytes.h"

#include "measure/frame_budget.h"
#include "measure/frame_memory.h"
#include "measure/measure_frames.h"
#include "measure/worker_count.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>

namespace {

// Checks the limits on concurrent frames from their inputs up to whole runs. The processor tests
// hold a fresh thread to a chosen mask, then ask for the worker count or start a run from it. The
// memory tests lay out cgroup files, or turn a memory size into a budget and count the frames it
// grants. The run tests pass measureFrames a budget in bytes and a FramesInside callback, which
// keeps early frames waiting so that overlaps become visible; its counts are read once the run has
// returned.
constexpr std::uint64_t gib = std::uint64_t{1} << 30;

/// The first `count` of the processors this thread may run on; empty when it may run on fewer.
std::optional<cpu_set_t> firstProcessors(unsigned count)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return std::nullopt;
    cpu_set_t chosen;
    CPU_ZERO(&chosen);
    unsigned taken = 0;
    // The allowed processors need not be numbered from 0 or without gaps, so the mask is walked:
    // with 2, 5 and 7 allowed and a count of 2, processors 2 and 5 are chosen.
    for (std::size_t cpu = 0; cpu < CPU_SETSIZE && taken < count; ++cpu)
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &chosen);
            ++taken;
        }
    if (taken < count)
        return std::nullopt;
    return chosen;
}

/// `body`, run on a new thread held to `processors`, as taskset holds a process.
template <class Body> void onProcessors(const cpu_set_t &processors, Body body)
{
    // A thread of its own takes the mask, so the test's thread keeps its processors for later
    // tests. Joining before the return keeps the captured references valid.
    std::thread([&] {
        // A failed ASSERT returns from this lambda alone: the body is skipped and the failure
        // recorded, but the caller goes on.
        ASSERT_EQ(sched_setaffinity(0, sizeof processors, &processors), 0);
        body();
    }).join();
}

TEST(WorkerCount, IsOneAProcessorTheThreadMayRunOn)
{
    for (const unsigned processors : {1u, 2u, 3u, 8u, 9u, 16u}) {
        SCOPED_TRACE(std::to_string(processors) + " processors");
        const std::optional<cpu_set_t> set = firstProcessors(processors);
        if (!set)
            continue;
        onProcessors(*set, [&] { EXPECT_EQ(measure::workerCount(), processors); });
    }
}

/// The cgroup file system of a test: files under a folder of their own.
class CgroupFiles : public ::testing::Test {
protected:
    // The process id keeps test processes that run at the same time out of each other's folders.
    std::filesystem::path root_ =
        std::filesystem::temp_directory_path() / ("vfocus-cgroup-" + std::to_string(::getpid()));

    void TearDown() override { std::filesystem::remove_all(root_); }

    void lay(const std::map<std::string, std::string> &files) const
    {
        // Each row starts from an empty root, or a limit laid for the row before could answer for
        // one that expects none.
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
        for (const auto &[path, text] : files) {
            std::filesystem::create_directories((root_ / path).parent_path());
            // The temporary stream closes at the end of the statement, so the text is on disk
            // before the limit is read.
            std::ofstream(root_ / path) << text;
        }
    }
};

TEST_F(CgroupFiles, TheLowestLimitOfTheProcessesCgroupAndThoseAboveItBinds)
{
    struct Case {
        const char *what;
        std::string membership;
        std::map<std::string, std::string> files;
        std::optional<std::uint64_t> limit;
    };
    // Limits are in bytes: 2147483648 is 2 × 2^30, so 2 GiB. The 9223372036854771712 at the v1
    // root is 2^63 − 4096, so large that the 2 GiB below it binds. Where the membership's path has
    // no folder, the root's own file still counts, hence 3 GiB for the pod.
    const std::vector<Case> cases{
        {"v2, no limit", "0::/\n", {{"memory.max", "max\n"}}, std::nullopt},
        {"v2, a container's own root", "0::/\n", {{"memory.max", "2147483648\n"}}, 2 * gib},
        {"v2, a parent's limit under a child without one",
         "0::/user.slice/session-1.scope\n",
         {{"user.slice/memory.max", "8589934592\n"},
          {"user.slice/session-1.scope/memory.max", "max\n"}},
         8 * gib},
        {"v2, the child's lower limit",
         "0::/user.slice/session-1.scope\n",
         {{"user.slice/memory.max", "8589934592\n"},
          {"user.slice/session-1.scope/memory.max", "1073741824\n"}},
         gib},
        {"v2, a path the file system does not show",
         "0::/kubepods/pod7\n",
         {{"memory.max", "3221225472\n"}},
         3 * gib},
        {"v1, unlimited at the root, limited below",
         "5:cpu,cpuacct:/\n4:memory:/docker/abc\n0::/\n",
         {{"memory/memory.limit_in_bytes", "9223372036854771712\n"},
          {"memory/docker/abc/memory.limit_in_bytes", "2147483648\n"}},
         2 * gib},
        {"v1, memory among other controllers",
         "3:memory,hugetlb:/job\n",
         {{"memory/job/memory.limit_in_bytes", "4294967296\n"}},
         4 * gib},
        {"no file", "0::/\n", {}, std::nullopt},
        {"a file that holds no number", "0::/\n", {{"memory.max", "lots\n"}}, std::nullopt},
        {"no membership", "", {{"memory.max", "1073741824\n"}}, std::nullopt},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.what);
        lay(row.files);
        EXPECT_EQ(measure::cgroupMemoryLimit(root_, row.membership), row.limit);
    }
}

TEST(FrameBudget, FramesAtOnceFollowFromTheMemoryAndTheFramesSize)
{
    struct Case {
        std::uint64_t memory; // the process's: physical, or its cgroup's limit
        std::size_t width;
        std::size_t height;
        unsigned atOnce;
    };
    // The counts fit a budget of a quarter of the memory at 5 bytes a pixel. For 24 GiB that is 6
    // GiB, which holds four frames of 1.25 GiB; for 4 GiB it is 1 GiB, which holds eight of 120
    // MB.
    const Case cases[] = {
        // 16384 × 16384, the largest frame, holds 1.25 GiB.
        {24 * gib, 16384, 16384, 4},
        {64 * gib, 16384, 16384, 12},
        {8 * gib, 16384, 16384, 1},
        // Larger than the whole budget: alone.
        {2 * gib, 16384, 16384, 1},
        {12 * gib, 16384, 16384, 2},
        {8 * gib, 8192, 8192, 6},
        // A 24-megapixel camera's frame, 120 MB.
        {4 * gib, 6000, 4000, 8},
        {2 * gib, 6000, 4000, 4},
        {512 * (gib / 1024), 6000, 4000, 1},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(std::to_string(row.memory / (gib / 1024)) + " MiB, " +
                     std::to_string(row.width) + " × " + std::to_string(row.height));
        measure::FrameBudget budget(measure::frameMemoryShare(row.memory));
        const std::size_t bytes = measure::frameBytes(row.width * row.height);
        unsigned taken = 0;
        // Nothing is given back, so the takes add up until one is refused. The bound of 64, well
        // above the largest count expected, ends the loop if none is.
        while (taken < 64 && budget.tryTake(bytes))
            ++taken;
        EXPECT_EQ(taken, row.atOnce);
    }
}

TEST(FrameBudget, AWaitingFrameIsNotPassedBySmallerOnes)
{
    measure::FrameBudget budget(100);
    ASSERT_TRUE(budget.tryTake(60));
    std::atomic<bool> taken{false};
    std::thread large([&] {
        budget.take(80);
        taken = true;
        budget.give(80);
    });
    // Until the large request is queued, a smaller one would rightly be granted, so the test waits
    // for it. Checking `taken` as well ends the loop if the 80 was let in without waiting.
    while (!budget.anyoneWaits() && !taken)
        std::this_thread::yield();
    // EXPECT rather than ASSERT from here to the join: an early return would destroy a joinable
    // thread, which ends the whole program.
    EXPECT_FALSE(taken) << "80 taken beside 60 of 100";
    // 30 fits beside the 60 held, but the 80 waits before it.
    const bool passed = budget.tryTake(30);
    EXPECT_FALSE(passed);
    // A 30 granted by mistake must go back, or the 80 would not fit even after the 60 is returned,
    // and the join would hang.
    if (passed)
        budget.give(30);
    budget.give(60);
    large.join();
    // The joined thread has returned its 80 and no one waits, so the same 30 that was refused now
    // fits.
    EXPECT_TRUE(budget.tryTake(30));
}

/// Frames of a run, written as FITS files of a flat noisy sky.
class FramesOnDisk : public ::testing::Test {
protected:
    std::filesystem::path dir_ =
        std::filesystem::temp_directory_path() / ("vfocus-at-once-" + std::to_string(::getpid()));

    void SetUp() override { std::filesystem::create_directories(dir_); }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string frame(long side) const
    {
        const std::string path = (dir_ / ("sky-" + std::to_string(side) + ".fits")).string();
        // A side's file is written once per test and then shared, so a list may name the same
        // frame many times.
        if (!std::filesystem::exists(path)) {
            // The fixed seed gives the same sky in every run of the test.
            std::mt19937 random(3);
            std::normal_distribution<double> noise(1000, 10);
            std::vector<double> pixels(static_cast<std::size_t>(side * side));
            for (double &pixel : pixels)
                pixel = noise(random);
            std::ofstream(path, std::ios::binary) << fitsbytes::image(16, {side, side}, pixels);
        }
        return path;
    }
};

/// The frames inside the run's `measured` at once. The first frames wait there for each other
/// until `expected` are inside, then stay a while, in which a run that holds more frames than it
/// may brings in more.
class FramesInside {
public:
    explicit FramesInside(unsigned expected) : expected_(expected) {}

    measure::Measured measured()
    {
        // The callback holds `this`, so the object must outlive the run it is passed to.
        return [this](std::size_t, const measure::Frame &frame, const measure::FrameMeasurement &) {
            std::unique_lock lock(mutex_);
            // Frames are told apart by their pixel count alone, so frames of one size are counted
            // together.
            const std::size_t pixels = frame.pixels.size();
            inside_.insert(pixels);
            seen_.insert(pixels);
            // The newcomer and those already inside are all marked, so a frame that was alone on
            // entry still counts as shared once another joins it.
            if (inside_.size() > 1)
                shared_.insert(inside_.begin(), inside_.end());
            most_ = std::max(most_, static_cast<unsigned>(inside_.size()));
            changed_.notify_all();
            if (!released_) {
                // Waiting gives up the lock, which lets other frames enter. The five seconds keep
                // a run that admits fewer than expected from hanging; the count then fails the
                // test.
                changed_.wait_for(lock, std::chrono::seconds(5),
                                  [this] { return released_ || inside_.size() >= expected_; });
                changed_.wait_for(lock, std::chrono::milliseconds(300),
                                  [this] { return released_; });
                // The first frame to finish its stay frees the others, and later frames pass
                // without waiting, so a run pays for the delay once.
                released_ = true;
                changed_.notify_all();
            }
            // Erasing by iterator removes one entry; erasing by value would also drop the other
            // frames of this size still inside.
            inside_.erase(inside_.find(pixels));
        };
    }

    unsigned most() const { return most_; }
    /// Whether frames of `pixels` pixels were measured, each with no other inside.
    bool alone(std::size_t pixels) const { return seen_.count(pixels) && !shared_.count(pixels); }

private:
    const unsigned expected_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::multiset<std::size_t> inside_;
    std::set<std::size_t> seen_;
    std::set<std::size_t> shared_;
    unsigned most_ = 0;
    bool released_ = false;
};

TEST_F(FramesOnDisk, NoMoreFramesAreMeasuredAtOnceThanTheBudgetHolds)
{
    const long side = 256;
    const std::size_t bytes = measure::frameBytes(static_cast<std::size_t>(side * side));
    struct Case {
        double frames; // the budget, in frames
        unsigned atOnce;
    };
    // Half a frame's budget still admits one, since a frame larger than the budget goes alone; 2.5
    // admits two whole ones; 100 leaves the six files and the six asked for as the limit.
    for (const Case row : {Case{0.5, 1}, Case{1, 1}, Case{2.5, 2}, Case{3, 3}, Case{100, 6}}) {
        SCOPED_TRACE("a budget of " + std::to_string(row.frames) + " frames");
        const std::vector<std::string> files(6, frame(side));
        // Made anew for each row, because once released it no longer holds frames together.
        FramesInside inside(row.atOnce);
        const auto results = measure::measureFrames(
            files, {}, 6, inside.measured(),
            static_cast<std::size_t>(row.frames * static_cast<double>(bytes)));
        EXPECT_EQ(results.size(), files.size());
        EXPECT_EQ(inside.most(), row.atOnce);
    }
}

TEST_F(FramesOnDisk, AFrameLargerThanTheBudgetIsMeasuredAloneBetweenSmallOnes)
{
    const std::string small = frame(128);
    const std::string large = frame(512);
    const std::vector<std::string> files{small, small, small, large, small, small, small, large};
    FramesInside inside(1);
    const auto results =
        measure::measureFrames(files, {}, 4, inside.measured(), 3 * measure::frameBytes(128 * 128));
    ASSERT_EQ(results.size(), files.size());
    EXPECT_EQ(results[3].width, 512);
    EXPECT_TRUE(inside.alone(512 * 512));
    // An upper bound, as how many small frames overlap depends on timing; the budget stops the
    // fourth worker from adding a frame.
    EXPECT_LE(inside.most(), 3u);
}

TEST_F(FramesOnDisk, ARunHeldToOneProcessorMeasuresOnOneThread)
{
    const std::optional<cpu_set_t> one = firstProcessors(1);
    ASSERT_TRUE(one);
    const std::vector<std::string> files(4, frame(128));
    onProcessors(*one, [&] {
        std::mutex mutex;
        std::set<std::thread::id> threads;
        // The 0 leaves the number of workers to the run, which has to find the one processor from
        // the mask of the thread that calls it.
        measure::measureFrames(files, {}, 0, [&](std::size_t, const auto &, const auto &) {
            {
                // The lock ends before the sleep, so that another worker could record itself
                // meanwhile.
                const std::lock_guard lock(mutex);
                threads.insert(std::this_thread::get_id());
            }
            // Time for other workers, if any, to take frames.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        });
        // The id is the held thread's own, so this asks for more than a single worker: the frames
        // must be measured on the calling thread itself.
        EXPECT_EQ(threads, std::set{std::this_thread::get_id()});
    });
}

} // namespace
