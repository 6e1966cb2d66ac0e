// The number of threads from what the process may use: the cgroup CPU
// quota read from the process's cgroups and mounts (v2 and v1), the
// affinity mask, and what a caller or OMP_NUM_THREADS asks for.
#include <gtest/gtest.h>
#include <sched.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

#include "parallel/threads.hpp"
#include "support/scratch.hpp"

namespace torvex::parallel {
namespace {

using testing::ScratchDir;

// Both readers divide a quota by its period, so 150000 over 100000 gives 1.5 CPUs. The v2 text
// holds the two numbers on one line, and the final newline is optional. No limit is reported for
// "max", a zero quota, a missing period or a number with other characters after it.
TEST(Quota, FromTheCgroupFilesTexts) {
    const struct {
        const char* cpu_max;
        std::optional<double> cpus;
    } v2[] = {{"150000 100000\n", 1.5}, {"max 100000\n", std::nullopt},
              {"400000 100000", 4.0},   {"0 100000", std::nullopt},
              {"100000", std::nullopt}, {"12x 100000", std::nullopt}};
    for (const auto& c : v2) EXPECT_EQ(cpu_max_quota(c.cpu_max), c.cpus) << c.cpu_max;
    // In v1 the quota and the period come as two texts. A quota of -1 means no limit, and a period
    // of 0 gives no quota instead of a division by zero.
    EXPECT_EQ(cfs_quota("-1\n", "100000\n"), std::nullopt);
    EXPECT_EQ(cfs_quota("250000\n", "100000\n"), 2.5);
    EXPECT_EQ(cfs_quota("50000", "0"), std::nullopt);
}

// A cgroup tree in a scratch folder, as /proc/self/cgroup and mountinfo
// name it: the tightest quota of the process's cgroup and those above it.
TEST(Quota, TightestOfTheCgroupAndItsParents) {
    ScratchDir work;
    namespace fs = std::filesystem;
    const fs::path v2 = work.path() / "unified", v1 = work.path() / "cpu,cpuacct";
    fs::create_directories(v2 / "job/step");
    fs::create_directories(v1);
    // Only the middle level, job, sets a v2 limit. A process in /job/step can get 300000 / 100000
    // = 3 only if the search climbs past its own "max", and one at the root must not pick up the
    // limit below it.
    work.put("unified/cpu.max", "max 100000\n");
    work.put("unified/job/cpu.max", "300000 100000\n");
    work.put("unified/job/step/cpu.max", "max 100000\n");
    work.put("cpu,cpuacct/cpu.cfs_quota_us", "150000\n");
    work.put("cpu,cpuacct/cpu.cfs_period_us", "100000\n");
    // In each line the fourth field is the cgroup folder the mount shows and the fifth is where it
    // is mounted. The v1 mount shows /docker/abc, so that cgroup's files lie directly in the mount
    // point, with no docker/abc below it. The proc line is no cgroup mount and must be passed
    // over.
    const std::string mounts =
        "30 1 0:26 / " + v2.string() + " rw,nosuid shared:4 - cgroup2 cgroup2 rw\n" +
        "31 1 0:27 /docker/abc " + v1.string() +
        " rw,nosuid shared:5 - cgroup cgroup rw,cpu,cpuacct\n" +
        "32 1 0:28 / /proc rw - proc proc rw\n";
    const struct {
        const char* what;
        std::string cgroups;
        std::optional<double> cpus;
    } cases[] = {
        {"v2: the parent's quota bounds the child", "0::/job/step\n", 3.0},
        {"v2: no quota up to the root", "0::/\n", std::nullopt},
        {"v1: the cpu controller's folder at its mount's root", "5:cpu,cpuacct:/docker/abc\n", 1.5},
        {"v1 and v2 together: the tighter", "5:cpu,cpuacct:/docker/abc\n0::/job/step\n", 1.5},
        {"a cgroup without the cpu controller", "6:memory:/docker/abc\n", std::nullopt},
    };
    work.put("mountinfo", mounts);
    for (const auto& c : cases) {
        work.put("cgroup", c.cgroups);
        EXPECT_EQ(cgroup_quota({work.file("cgroup"), work.file("mountinfo")}), c.cpus) << c.what;
    }
    // A cgroup file that does not exist means no quota, not a failure.
    EXPECT_EQ(cgroup_quota({work.file("none"), work.file("mountinfo")}), std::nullopt);
}

// The CPUs of the affinity mask, not the machine's: on one CPU of the mask
// (and two, when the mask has them), as taskset -c would give.
TEST(Choice, FollowsTheAffinityMaskAndWhatIsAsked) {
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    const int cpus = CPU_COUNT(&all);
    EXPECT_EQ(affinity_cpus(), cpus);
    cpu_set_t fewer;
    CPU_ZERO(&fewer);
    int kept = 0;
    // The CPUs in the mask need not start at 0, so the first two that are set are looked for; kept
    // stays 1 when the mask has a single CPU.
    for (int cpu = 0; cpu < CPU_SETSIZE && kept < 2; ++cpu)
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &fewer);
            ++kept;
        }
    ASSERT_EQ(sched_setaffinity(0, sizeof fewer, &fewer), 0);
    const ThreadChoice narrowed = choose_threads();
    // Asked for under the narrowed mask of at most two CPUs, so the 7 expected below shows that an
    // explicit request is not cut to the mask.
    const ThreadChoice asked = choose_threads(7);
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(narrowed.cpus, kept);
    EXPECT_LE(narrowed.threads, kept);
    // A quota or OMP_NUM_THREADS in the surrounding environment would change the number or its
    // explanation, so the exact values are checked only without them.
    if (!narrowed.quota && std::getenv("OMP_NUM_THREADS") == nullptr) {
        EXPECT_EQ(narrowed.threads, kept);
        EXPECT_EQ(thread_words(narrowed),
                  std::to_string(kept) + " (affinity: " + std::to_string(kept) +
                      (kept == 1 ? " CPU)" : " CPUs)"));
    }
    EXPECT_EQ(asked.threads, 7);
    EXPECT_EQ(asked.source, ThreadSource::Option);

    const char* before = std::getenv("OMP_NUM_THREADS");
    // Copied because setenv may invalidate the pointer from getenv; afterwards that pointer only
    // tells whether the variable was set.
    const std::string saved = before != nullptr ? before : "";
    // Of a list such as "5,2" the first number counts, and 99999 is capped at 1024.
    for (const auto& [text, threads] :
         {std::pair{"3", 3}, std::pair{"5,2", 5}, std::pair{"99999", 1024}}) {
        setenv("OMP_NUM_THREADS", text, 1);
        const ThreadChoice env = choose_threads();
        EXPECT_EQ(env.threads, threads) << text;
        EXPECT_EQ(thread_words(env), std::to_string(threads) + " (OMP_NUM_THREADS)");
        EXPECT_EQ(choose_threads(2).threads, 2) << "an option wins over " << text;
    }
    // Text that is not a number is passed over. Which source then decides depends on the machine,
    // so only the environment is ruled out.
    setenv("OMP_NUM_THREADS", "none", 1);
    EXPECT_NE(choose_threads().source, ThreadSource::Environment);
    if (before != nullptr)
        setenv("OMP_NUM_THREADS", saved.c_str(), 1);
    else
        unsetenv("OMP_NUM_THREADS");
}

// The choice is filled in by hand, so the wording is checked without depending on the machine's
// own quota or mask.
TEST(Choice, SaysTheQuota) {
    ThreadChoice c;
    c.threads = 2;
    c.cpus = 15;
    c.quota = 1.5;
    c.source = ThreadSource::Quota;
    EXPECT_EQ(thread_words(c), "2 (cgroup quota: 1.5 CPUs of 15 in the affinity mask)");
}

}  // namespace
}  // namespace torvex::parallel
