// How many threads the loops of a run use, and why.
//
// By default, what the process may really use: the CPUs of its affinity
// mask (taskset, numactl, a batch system's binding) and its cgroup's CPU
// quota (cgroup v2 cpu.max, v1 cpu.cfs_quota_us over cpu.cfs_period_us, as
// a container or a Slurm job sets them), whichever is fewer, never the
// machine's core count.  OMP_NUM_THREADS, a program's option (--threads)
// or the R package's argument replace it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace torvex::parallel {

enum class ThreadSource {
    Affinity,     // the CPUs of the affinity mask
    Quota,        // the cgroup's CPU quota, fewer than the mask's CPUs
    Environment,  // OMP_NUM_THREADS
    Option,       // asked for by the program's caller
};

struct ThreadChoice {
    int threads = 1;
    ThreadSource source = ThreadSource::Affinity;
    int cpus = 1;                 // CPUs in the affinity mask
    std::optional<double> quota;  // the cgroup's quota in CPUs; none when unlimited
    const char* option = "--threads";  // what asked, for Option
};

// "4 (affinity: 4 CPUs)", "2 (cgroup quota: 1.5 CPUs of 15 in the
// affinity mask)", "8 (--threads)": the number and its reason, as `check`
// and the summary say it.
std::string thread_words(const ThreadChoice& choice);

// The cgroup v2 cpu.max text ("150000 100000", "max 100000") as CPUs;
// none for "max" or a text that is not a quota.
std::optional<double> cpu_max_quota(std::string_view text);

// The cgroup v1 quota from cpu.cfs_quota_us and cpu.cfs_period_us (-1:
// none).
std::optional<double> cfs_quota(std::string_view quota_us, std::string_view period_us);

// The files the quota is read from: the process's cgroups and mounts.
// Tests give their own.
struct CgroupFiles {
    std::string cgroups = "/proc/self/cgroup";
    std::string mounts = "/proc/self/mountinfo";
};

// The tightest CPU quota of the process's cgroup and every cgroup above it
// (v2 and v1 alike); none when there is none or it cannot be read.
std::optional<double> cgroup_quota(const CgroupFiles& files = {});

// The CPUs of the affinity mask (at least 1).
int affinity_cpus();

// What the process may use: the mask's CPUs and the quota, rounded up
// (1.5 CPUs of quota: 2 threads), whichever is fewer; `requested` (> 0)
// replaces it, then OMP_NUM_THREADS (a positive whole number) does.
ThreadChoice choose_threads(int requested = 0);

}  // namespace torvex::parallel
