// A run beside a process that keeps one core busy spinning takes no longer
// on the default threads than on one thread (with a margin for a loaded
// machine): no thread waits spinning, and no thread's share of the items
// is fixed in advance, so the thread on the busy core holds up at most the
// chunk it has in hand.  Passes on a machine of two cores too.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "parallel/pool.hpp"
#include "run/in_memory.hpp"
#include "support/record_files.hpp"
#include "support/scratch.hpp"

namespace torvex::parallel {
namespace {

using testing::ScratchDir;

// 1,500 three-parameter items with matrices in both groups: about 20 ms of
// computing on one thread.
void write_bank(const ScratchDir& work) {
    std::mt19937_64 random(11);
    auto in = [&](double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(random);
    };
    std::string reference = "label,a,b,c,va,cab,vb,cac,cbc,vc\n", focal = reference;
    for (int i = 1; i <= 1500; ++i)
        for (std::string* group : {&reference, &focal}) {
            char row[200];
            std::snprintf(row, sizeof row, "I%04d,%.4f,%.4f,%.4f,0.02,0.002,0.03,0.0005,0.001,0.002\n",
                          i, in(0.6, 1.8), in(-2, 2), in(0.1, 0.25));
            *group += row;
        }
    work.put("g1.csv", reference);
    work.put("g2.csv", focal);
    work.put("job.toml",
             "[model]\nparameters = 3\nmetric = \"logistic\"\nmatrices = true\n"
             "[reference]\nfile = \"g1.csv\"\nformat = \"csv\"\n"
             "[focal]\nfile = \"g2.csv\"\nformat = \"csv\"\n[equating]\na = 1.1\nk = -0.1\n"
             "[outputs]\ncsv = \"items.csv\"\n");
}

// A child process spinning on one CPU of the mask, ended with the object.
class BusyCore {
public:
    BusyCore() {
        cpu_set_t mask;
        sched_getaffinity(0, sizeof mask, &mask);
        int cpu = 0;
        while (!CPU_ISSET(cpu, &mask)) ++cpu;
        pid_ = fork();
        if (pid_ == 0) {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpu, &one);
            sched_setaffinity(0, sizeof one, &one);
            volatile unsigned long spun = 0;
            for (;;) spun = spun + 1;
        }
    }
    ~BusyCore() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    BusyCore(const BusyCore&) = delete;
    BusyCore& operator=(const BusyCore&) = delete;
    bool started() const { return pid_ > 0; }

private:
    pid_t pid_;
};

double seconds_of_run(const std::string& job, int threads) {
    set_threads(threads);
    const auto start = std::chrono::steady_clock::now();
    // Computed and checked as a run is; compute_job writes nothing.
    const batch::Computed c = batch::compute_job(job, {}, testing::record_files());
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    set_threads(0);
    EXPECT_TRUE(c.outcome.has_value()) << (c.faults.empty() ? "" : c.faults[0].text());
    return took.count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

TEST(SharedMachine, NeverSlowerThanOneThreadBesideABusyCore) {
    ScratchDir work;
    write_bank(work);
    const std::string job = work.file("job.toml");
    seconds_of_run(job, 0);  // the files in the cache, the pool's threads started
    const BusyCore busy;
    ASSERT_TRUE(busy.started());
    // One thread and the default in turn, so that other work on the machine
    // falls on both alike.
    std::vector<double> one, all;
    for (int round = 0; round < 5; ++round) {
        one.push_back(seconds_of_run(job, 1));
        all.push_back(seconds_of_run(job, 0));
    }
    EXPECT_LE(median(all), 1.5 * median(one) + 0.005)
        << "default threads (" << threads() << "): " << median(all) << " s, one thread: "
        << median(one) << " s";
}

}  // namespace
}  // namespace torvex::parallel
