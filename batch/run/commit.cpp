#include "run/commit.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <ostream>
#include <thread>

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "job/resolved_path.hpp"
#include "run/run.hpp"

namespace torvex::batch {
namespace fs = std::filesystem;
namespace {

constexpr const char* TEMPORARY_PREFIX = ".tvx-";

// The files that an interrupted run must not leave behind: the temporary
// files of every pending set and the files a commit keeps aside.  The
// signal watcher takes the mutex, so it waits for a commit under way (which
// holds it from its first rename to its last, or to the last file put
// back) and never sees a half-done one.
struct Leftovers {
    std::mutex mutex;
    std::vector<std::string> paths;
    bool committed = false;  // a set was put in place
    std::vector<std::string> folders;  // helpers' private folders, removed whole
    std::vector<pid_t> groups;         // helpers' process groups, stopped
};

Leftovers& leftovers() {
    static Leftovers l;
    return l;
}

void forget(std::vector<std::string>& paths, const std::string& path) {
    const auto at = std::find(paths.begin(), paths.end(), path);
    if (at != paths.end()) paths.erase(at);
}

// A path in double quotes, whole however long it is.
std::string shown(const std::string& path) { return "\"" + path + "\""; }

std::string failure(const std::string& what, const std::string& path) {
    return what + " " + shown(path) + ": " + std::strerror(errno);
}

// An empty private file with a short unique name in the folder: short, so
// that a target of any legal name can have one beside it.  The name holds
// the process's id (.tvx-PID-XXXXXX), which tells a later run whether the
// run that left it is gone.
std::optional<std::string> fresh_file(const fs::path& folder, int& fd, std::string& reason) {
    std::string name = (folder / (TEMPORARY_PREFIX + std::to_string(::getpid()) + "-XXXXXX")).string();
    fd = mkstemp(name.data());
    if (fd < 0) {
        reason = failure("cannot create a temporary file in", folder.string());
        return std::nullopt;
    }
    return name;
}

// The process id in a temporary file's name, .tvx-PID-XXXXXX; none for
// any other name.
std::optional<pid_t> owner_of(const std::string& name) {
    if (name.rfind(TEMPORARY_PREFIX, 0) != 0) return std::nullopt;
    const std::size_t from = std::strlen(TEMPORARY_PREFIX);
    const std::size_t dash = name.find('-', from);
    if (dash == std::string::npos || dash == from || dash - from > 9 || name.size() != dash + 7)
        return std::nullopt;
    pid_t pid = 0;
    for (std::size_t i = from; i < dash; ++i) {
        if (name[i] < '0' || name[i] > '9') return std::nullopt;
        pid = pid * 10 + (name[i] - '0');
    }
    return pid > 0 ? std::optional<pid_t>(pid) : std::nullopt;
}

// Removes the temporary files that runs which are gone left in the folder
// (killed by SIGKILL, or by the power going): the folder is locked, so no
// living run is writing one there, and a file is removed only when no
// process of its id is left.  Each removal is said on `err`.
void remove_stale(const std::string& folder, std::ostream& err) {
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        const std::optional<pid_t> owner = owner_of(name);
        if (!owner || *owner == ::getpid()) continue;
        if (::kill(*owner, 0) == 0 || errno != ESRCH) continue;
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != ::geteuid())
            continue;
        if (::unlink(it->path().c_str()) == 0)
            err << "torvex: removed " << shown(it->path().string()) << ", a temporary file left by "
                << "run " << *owner << ", which has ended\n";
    }
}

fs::path folder_of(const std::string& path) {
    const fs::path folder = fs::path(path).parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

// What can be known before the first rename: the folder can be written,
// the target is not a folder, and a sticky folder lets this user replace it.
bool replaceable(const std::string& target, std::string& reason) {
    const std::string folder = folder_of(target).string();
    struct stat dir {};
    if (::stat(folder.c_str(), &dir) != 0 ||
        ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        reason = failure("cannot write in the folder", folder);
        return false;
    }
    struct stat file {};
    if (::lstat(target.c_str(), &file) != 0) return true;
    if (S_ISDIR(file.st_mode)) {
        reason = shown(target) + " is a folder";
        return false;
    }
    const uid_t user = ::geteuid();
    if ((dir.st_mode & S_ISVTX) != 0 && user != 0 && file.st_uid != user && dir.st_uid != user) {
        reason = shown(target) + " belongs to another user in a folder where only a file's " +
                 "owner may replace it";
        return false;
    }
    return true;
}

}  // namespace

std::optional<Target> resolve_target(const std::string& path, std::string& reason) {
    if (path == "-") return Target{path, true};
    Target target{job::resolved_path(path), false};
    // The system takes no path of PATH_MAX bytes or more: in a folder that
    // deep the target is named from the current folder instead.
    if (target.path.size() >= PATH_MAX) {
        std::error_code error;
        const fs::path here = fs::current_path(error);
        const fs::path relative =
            error ? fs::path() : fs::path(target.path).lexically_relative(here);
        if (!relative.empty() && relative.string().size() < PATH_MAX) target.path = relative.string();
    }
    struct stat st {};
    if (::stat(target.path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            reason = shown(target.path) + " is a folder";
            return std::nullopt;
        }
        target.direct = !S_ISREG(st.st_mode);
    } else if (errno == ELOOP) {
        reason = failure("cannot follow", path);
        return std::nullopt;
    }
    return target;
}

std::optional<std::string> output_refusal(const std::string& path) {
    std::string reason;
    const std::optional<Target> target = resolve_target(path, reason);
    if (!target) return reason;
    if (!target->direct && !replaceable(target->path, reason)) return reason;
    return std::nullopt;
}

PendingOutputs::~PendingOutputs() {
    for (const Pending& p : pending_)
        if (p.fd >= 0) ::close(p.fd);
    {
        Leftovers& l = leftovers();
        const std::lock_guard<std::mutex> hold(l.mutex);
        for (const Pending& p : pending_) {
            for (const std::string* path : {&p.temporary, &p.aside}) {
                if (path->empty() || std::find(l.paths.begin(), l.paths.end(), *path) == l.paths.end())
                    continue;
                ::unlink(path->c_str());
                forget(l.paths, *path);
            }
        }
    }
    for (const int fd : locks_) ::close(fd);
}

bool PendingOutputs::lock(const std::vector<Target>& targets, std::ostream& err,
                          std::string& reason) {
    std::vector<std::string> folders;
    for (const Target& t : targets) {
        if (!t.direct) folders.push_back(folder_of(t.path).string());
    }
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    for (const std::string& folder : folders) {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            reason = failure("cannot open the folder", folder);
            return false;
        }
        locks_.push_back(fd);
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            remove_stale(folder, err);
            continue;
        }
        if (errno == EWOULDBLOCK) {
            err << "torvex: another run is writing outputs in " << shown(folder)
                << "; waiting for it to end\n"
                << std::flush;
            if (::flock(fd, LOCK_EX) == 0) {
                remove_stale(folder, err);
                continue;
            }
        }
        reason = failure("cannot lock the folder", folder);
        return false;
    }
    return true;
}

std::optional<std::string> PendingOutputs::add(const std::string& target, std::string& reason) {
    int fd = -1;
    Leftovers& l = leftovers();
    const std::lock_guard<std::mutex> hold(l.mutex);
    const std::optional<std::string> name = fresh_file(folder_of(target), fd, reason);
    if (!name) return std::nullopt;
    l.paths.push_back(*name);
    pending_.push_back({*name, target, fd, Step::Written, {}});
    // mkstemp makes the file private; the output gets the permissions a new
    // file would get, or those of the file it replaces.
    struct stat existing {};
    mode_t mode;
    if (::stat(target.c_str(), &existing) == 0) {
        mode = existing.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(fd, mode);
    return name;
}

std::string PendingOutputs::handle(const std::string& temporary) const {
    for (const Pending& p : pending_)
        if (p.temporary == temporary) return "/proc/self/fd/" + std::to_string(p.fd);
    return temporary;
}

namespace {

// Puts one temporary file in place: renamed onto a new target; exchanged
// with an existing one, which then stays under the temporary name; or,
// where the file system cannot exchange, the existing one renamed aside
// first.
bool put_in_place(const std::string& temporary, const std::string& target, std::string& aside,
                  bool& exchanged, bool& moved_aside, std::vector<std::string>& paths,
                  std::string& reason) {
    const std::string how = "cannot rename " + shown(temporary) + " to";
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0) {
        if (errno != ENOENT || ::rename(temporary.c_str(), target.c_str()) != 0) {
            reason = failure(how, target);
            return false;
        }
        return true;
    }
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
        exchanged = true;
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        reason = failure(how, target);
        return false;
    }
    int fd = -1;
    const std::optional<std::string> name = fresh_file(folder_of(target), fd, reason);
    if (!name) return false;
    ::close(fd);
    aside = *name;
    paths.push_back(aside);
    if (::rename(target.c_str(), aside.c_str()) != 0) {
        reason = failure("cannot keep aside", target);
        return false;
    }
    moved_aside = true;
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        reason = failure(how, target);
        return false;
    }
    return true;
}

}  // namespace

// Takes one step of the commit back: the target as it was, the new output
// under its temporary name again (or gone).  False when that fails.
bool PendingOutputs::undo(Pending& p) {
    bool undone = true;
    if (p.step == Step::Created)
        undone = ::rename(p.target.c_str(), p.temporary.c_str()) == 0;
    else if (p.step == Step::Exchanged)
        undone = ::renameat2(AT_FDCWD, p.temporary.c_str(), AT_FDCWD, p.target.c_str(),
                             RENAME_EXCHANGE) == 0;
    else if (p.step == Step::MovedAside)
        undone = ::rename(p.aside.c_str(), p.target.c_str()) == 0;
    if (undone) p.step = Step::Written;
    return undone;
}

bool PendingOutputs::commit(std::string& reason) {
    Leftovers& l = leftovers();
    const std::lock_guard<std::mutex> hold(l.mutex);
    for (const Pending& p : pending_) {
        if (!replaceable(p.target, reason)) return false;
    }
    for (std::size_t i = 0; i < pending_.size(); ++i) {
        Pending& p = pending_[i];
        bool exchanged = false, moved_aside = false;
        if (put_in_place(p.temporary, p.target, p.aside, exchanged, moved_aside, l.paths, reason)) {
            p.step = exchanged ? Step::Exchanged : moved_aside ? Step::MovedAside : Step::Created;
            continue;
        }
        if (moved_aside) p.step = Step::MovedAside;
        // Put back, last first, every target already replaced.
        for (std::size_t j = i + 1; j-- > 0;) {
            Pending& q = pending_[j];
            const std::string kept = q.step == Step::MovedAside ? q.aside : q.temporary;
            if (q.step != Step::Written && !undo(q)) {
                reason += "; " + shown(q.target) + " could not be put back: " +
                          std::strerror(errno) + "; the file it replaced is kept as " +
                          shown(kept);
                forget(l.paths, kept);
            }
        }
        return false;
    }
    for (Pending& p : pending_) {
        if (p.step == Step::Exchanged) ::unlink(p.temporary.c_str());
        if (p.step == Step::MovedAside) ::unlink(p.aside.c_str());
        forget(l.paths, p.temporary);
        forget(l.paths, p.aside);
    }
    for (const Pending& p : pending_)
        if (p.fd >= 0) ::close(p.fd);
    pending_.clear();
    l.committed = true;
    return true;
}

namespace {

// The signals whose default action ends the process and which another
// process (or the terminal, or a timer) sends: each ends a run as SIGINT
// does, its temporary files removed first.  (SIGPIPE that a write to a
// closed pipe raises goes to the writing thread, where it stays blocked:
// that write fails, and the run ends as for any output that cannot be
// written.)
struct Stopping {
    int signal;
    const char* name;
};
constexpr Stopping STOPPING[] = {
    {SIGINT, "SIGINT"},   {SIGTERM, "SIGTERM"},     {SIGHUP, "SIGHUP"},     {SIGQUIT, "SIGQUIT"},
    {SIGPIPE, "SIGPIPE"}, {SIGALRM, "SIGALRM"},     {SIGUSR1, "SIGUSR1"},   {SIGUSR2, "SIGUSR2"},
    {SIGXCPU, "SIGXCPU"}, {SIGXFSZ, "SIGXFSZ"},     {SIGVTALRM, "SIGVTALRM"}, {SIGPROF, "SIGPROF"},
    {SIGPOLL, "SIGPOLL"},
};

}  // namespace

namespace {

// Blocks the signals and starts the thread that takes them.  SIGINT and
// SIGTERM are always taken; each other signal only while it has its
// default action: one the parent ignores (nohup's SIGHUP) stays ignored,
// and one the program that runs the job handles itself (a fuzzer's SIGALRM)
// stays its own.
void start_watcher() {
    sigset_t signals;
    sigemptyset(&signals);
    for (const Stopping& s : STOPPING) {
        struct sigaction current {};
        const bool own = s.signal == SIGINT || s.signal == SIGTERM;
        if (own || (::sigaction(s.signal, nullptr, &current) == 0 && current.sa_handler == SIG_DFL &&
                    (current.sa_flags & SA_SIGINFO) == 0))
            sigaddset(&signals, s.signal);
    }
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::thread([signals] {
        int signal = 0;
        while (sigwait(&signals, &signal) != 0) {
        }
        Leftovers& l = leftovers();
        l.mutex.lock();  // held until the process ends
        for (const std::string& path : l.paths) ::unlink(path.c_str());
        // A helper (the browser that prints the PDF) is stopped before its
        // folder is removed, so that it cannot write into it again.
        for (const pid_t group : l.groups) {
            ::kill(-group, SIGKILL);
            int status = 0;
            while (::waitpid(group, &status, 0) < 0 && errno == EINTR) {
            }
        }
        for (const std::string& folder : l.folders) {
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        }
        const char* name = "a signal";
        for (const Stopping& s : STOPPING)
            if (s.signal == signal) name = s.name;
        const std::string text =
            std::string("torvex: stopped by ") + name +
            (l.committed ? " after the outputs were written\n"
                         : "; no output file was replaced and no temporary file is left\n");
        const ssize_t ignored = ::write(STDERR_FILENO, text.data(), text.size());
        (void)ignored;
        _exit(signal == SIGINT ? EXIT_INTERRUPTED : signal == SIGTERM ? EXIT_TERMINATED : 128 + signal);
    }).detach();
}

}  // namespace

void keep_for_signals(const std::string& folder, pid_t group) {
    Leftovers& l = leftovers();
    const std::lock_guard<std::mutex> hold(l.mutex);
    if (!folder.empty()) l.folders.push_back(folder);
    if (group > 0) l.groups.push_back(group);
}

void release_for_signals(const std::string& folder, pid_t group) {
    Leftovers& l = leftovers();
    const std::lock_guard<std::mutex> hold(l.mutex);
    if (!folder.empty()) forget(l.folders, folder);
    if (group > 0) {
        const auto at = std::find(l.groups.begin(), l.groups.end(), group);
        if (at != l.groups.end()) l.groups.erase(at);
    }
}

void watch_signals() {
    // Once per process: a program that runs jobs one after another (a
    // fuzzer) keeps one watcher.
    static std::once_flag once;
    std::call_once(once, start_watcher);
}

}  // namespace torvex::batch

