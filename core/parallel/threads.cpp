/*
 * Settles how many threads a loop may use from the CPUs the process may be scheduled on, the CPU
 * quota of its cgroups, and a number asked for by the caller or the environment. choose_threads
 * combines them; for the quota, cgroup_quota pairs the process's cgroup lines with the mounted
 * hierarchies, walks up the folders of each match and keeps the smallest quota met. The parsing
 * helpers return an empty optional for text or files they cannot use, and their callers take that
 * as "no limit" rather than as an error. No state is kept between calls, so each one reads the
 * files again.
 */
#include "parallel/threads.hpp"

#include <sched.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace torvex::parallel {
namespace {

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// A whole number that is all of `text`.
std::optional<long long> whole(std::string_view text) {
    // Trimming drops the newline that ends a one-value cgroup file. The test on `end` then refuses
    // anything left over: "100000\n" gives 100000, while "4x", "1.5" and a number too large for
    // long long give none.
    text = trimmed(text);
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return {};
    return value;
}

std::optional<std::string> file_text(const std::filesystem::path& path) {
    std::ifstream in(path);
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The parts are views into `text`, so they must not outlive the string behind it. Empty parts are
// kept, and even an empty text gives one empty part, so front() on the result always has an
// element.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (std::size_t at = 0;;) {
        const std::size_t end = text.find(separator, at);
        parts.push_back(text.substr(at, end == std::string_view::npos ? end : end - at));
        if (end == std::string_view::npos) return parts;
        at = end + 1;
    }
}

// A mountinfo path, its blanks and backslashes written as \040 and the like.
std::string unescaped(std::string_view field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // Only a backslash with three octal digits after it is decoded: \040 is 32, a blank. The
        // step of 3 and the loop's own ++i pass the four characters; a backslash without such
        // digits is copied as it stands.
        if (field[i] == '\\' && i + 3 < field.size()) {
            int value = 0;
            const auto [end, error] = std::from_chars(field.data() + i + 1, field.data() + i + 4,
                                                      value, 8);
            if (error == std::errc() && end == field.data() + i + 4) {
                out.push_back(static_cast<char>(value));
                i += 3;
                continue;
            }
        }
        out.push_back(field[i]);
    }
    return out;
}

// A cgroup file system the process sees: where it is mounted, the cgroup
// path at its root, and whether it is v2 (cpu.max) or a v1 hierarchy with
// the cpu controller (cpu.cfs_quota_us).
struct Mount {
    std::string root, point;
    bool v2 = false;
};

std::vector<Mount> cgroup_mounts(const std::string& text) {
    std::vector<Mount> mounts;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const std::vector<std::string_view> f = split(line, ' ');
        // The number of optional fields before the lone "-" varies from line to line, so the type
        // and the options are counted from the dash (dash[1] and dash[3]), while the root and the
        // mount point have fixed places, f[3] and f[4].
        const auto dash = std::find(f.begin(), f.end(), std::string_view("-"));
        if (f.size() < 5 || dash == f.end() || f.end() - dash < 4) continue;
        const std::string_view type = dash[1];
        const std::vector<std::string_view> options = split(dash[3], ',');
        const bool cpu = std::find(options.begin(), options.end(), "cpu") != options.end();
        if (type == "cgroup2" || (type == "cgroup" && cpu))
            mounts.push_back({unescaped(f[3]), unescaped(f[4]), type == "cgroup2"});
    }
    return mounts;
}

// The quota of one cgroup folder; none without one.
std::optional<double> folder_quota(const std::filesystem::path& folder, bool v2) {
    if (v2) {
        const auto text = file_text(folder / "cpu.max");
        return text ? cpu_max_quota(*text) : std::nullopt;
    }
    const auto quota = file_text(folder / "cpu.cfs_quota_us");
    const auto period = file_text(folder / "cpu.cfs_period_us");
    return quota && period ? cfs_quota(*quota, *period) : std::nullopt;
}

// None means unlimited, not zero, so it never wins: none and 1.5 give 1.5, 2 and 1.5 give 1.5.
std::optional<double> tighter(std::optional<double> a, std::optional<double> b) {
    if (!a) return b;
    if (!b) return a;
    return std::min(*a, *b);
}

}  // namespace

std::optional<double> cpu_max_quota(std::string_view text) {
    const std::vector<std::string_view> f = split(trimmed(text), ' ');
    if (f.size() != 2) return {};
    const auto quota = whole(f[0]), period = whole(f[1]);
    if (!quota || !period || *quota <= 0 || *period <= 0) return {};
    return static_cast<double>(*quota) / static_cast<double>(*period);
}

std::optional<double> cfs_quota(std::string_view quota_us, std::string_view period_us) {
    const auto quota = whole(quota_us), period = whole(period_us);
    if (!quota || !period || *quota <= 0 || *period <= 0) return {};
    return static_cast<double>(*quota) / static_cast<double>(*period);
}

std::optional<double> cgroup_quota(const CgroupFiles& files) {
    const auto groups = file_text(files.cgroups);
    const auto mountinfo = file_text(files.mounts);
    if (!groups || !mountinfo) return {};
    const std::vector<Mount> mounts = cgroup_mounts(*mountinfo);
    std::optional<double> quota;
    std::istringstream lines(*groups);
    for (std::string line; std::getline(lines, line);) {
        // hierarchy:controllers:path; v2 is "0::path".
        const auto first = line.find(':'), second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        const std::string_view controllers =
            std::string_view(line).substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        const std::vector<std::string_view> names = split(controllers, ',');
        // An empty controllers field marks the v2 line. A v1 line counts only when "cpu" is a
        // whole name in its list, as in "cpu,cpuacct"; "cpuset" alone does not match.
        const bool v2 = controllers.empty();
        if (!v2 && std::find(names.begin(), names.end(), "cpu") == names.end()) continue;
        for (const Mount& m : mounts) {
            if (m.v2 != v2) continue;
            // The cgroup's folder under the mount; a path outside the
            // mount's root (a cgroup namespace) is the mount's own folder.
            std::string below;
            // With root "/box/a", the path "/box/a/job" leaves "/job" and "/box/a" leaves nothing.
            // The test for '/' after the prefix keeps "/box/ab" from passing as a folder under
            // "/box/a".
            if (m.root == "/")
                below = path;
            else if (path.rfind(m.root, 0) == 0 &&
                     (path.size() == m.root.size() || path[m.root.size()] == '/'))
                below = path.substr(m.root.size());
            const std::filesystem::path top(m.point);
            std::filesystem::path folder = top / std::filesystem::path(below).relative_path();
            // Joining an empty `below` to the mount point leaves a trailing slash, and such a path
            // does not compare equal to `top`. Dropping the slash lets the walk below start at the
            // mount itself and stop there.
            if (folder.filename().empty()) folder = folder.parent_path();
            // The folder and each one above it up to the mount: a parent's
            // quota bounds its children's.
            for (;;) {
                quota = tighter(quota, folder_quota(folder, v2));
                // From top/x/y the walk reads y, x and then the mount's own folder, and ends. The
                // other stops, no relative part left, a parent equal to its child, or one shorter
                // than the mount point, keep it from looping or climbing out of the mount.
                if (folder == top || !folder.has_relative_path()) break;
                const std::filesystem::path parent = folder.parent_path();
                if (parent == folder || parent.native().size() < top.native().size()) break;
                folder = parent;
            }
        }
    }
    return quota;
}

int affinity_cpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // Pid 0 asks for the calling thread's mask. If the call fails the answer is one CPU, so
    // callers always get a usable count.
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return std::max(1, CPU_COUNT(&set));
}

ThreadChoice choose_threads(int requested) {
    ThreadChoice choice;
    choice.cpus = affinity_cpus();
    choice.quota = cgroup_quota();
    choice.threads = choice.cpus;
    if (choice.quota) {
        // The small subtraction keeps a quota that is a whole number but for rounding error from
        // gaining a thread: 2.0000000001 gives 2, 1.5 still gives 2, and 0.5 gives 1.
        const double rounded = std::max(1.0, std::ceil(*choice.quota - 1e-9));
        // The comparison is made in double, before the cast, so a quota too large for an int is
        // never converted. A quota that rounds to the mask's count or above leaves the source as
        // Affinity.
        if (rounded < choice.cpus) {
            choice.threads = static_cast<int>(rounded);
            choice.source = ThreadSource::Quota;
        }
    }
    if (requested > 0) {
        choice.threads = requested;
        choice.source = ThreadSource::Option;
        choice.option = "requested";
    } else if (const char* env = std::getenv("OMP_NUM_THREADS")) {
        // "4" or "4,2" (the outer level is what counts here).
        const auto value = whole(split(env, ',').front());
        if (value && *value > 0) {
            // The cap is applied while the value is still a long long, so the cast to int cannot
            // overflow. A value that is not a positive whole number leaves the choice made above.
            choice.threads = static_cast<int>(std::min<long long>(*value, 1024));
            choice.source = ThreadSource::Environment;
        }
    }
    return choice;
}

std::string thread_words(const ThreadChoice& c) {
    std::ostringstream out;
    out << c.threads << " (";
    switch (c.source) {
        case ThreadSource::Affinity:
            out << "affinity: " << c.cpus << (c.cpus == 1 ? " CPU" : " CPUs");
            break;
        case ThreadSource::Quota: {
            std::ostringstream q;
            q.precision(3);
            // The quota can be read here because choose_threads sets this source only when there
            // is one. The separate stream keeps the three significant digits to this number: two
            // thirds of a CPU prints as 0.667.
            q << *c.quota;
            out << "cgroup quota: " << q.str() << " CPUs of " << c.cpus << " in the affinity mask";
            break;
        }
        case ThreadSource::Environment: out << "OMP_NUM_THREADS"; break;
        case ThreadSource::Option: out << c.option; break;
    }
    out << ")";
    return out.str();
}

}  // namespace torvex::parallel
