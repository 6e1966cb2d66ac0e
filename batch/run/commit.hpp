// Outputs written whole or not at all.  An output that is a plain file (or
// a symbolic link to one, which is followed) is written to a temporary file
// beside its target; once every output was written in full, all of them are
// put in place together: every target is checked before the first rename,
// and each file replaced is kept until the last rename succeeded and put
// back otherwise, so a failed run leaves no partial or mixed output.
// Standard output ("-"), devices and FIFOs cannot be replaced and are
// written directly.  The folders of the targets are locked for the whole
// time, so that two runs on the same outputs take turns.  (read_job has
// refused an output that is one of the inputs or another output.)
#pragma once

#include <optional>
#include <ostream>

#include <sys/types.h>
#include <string>
#include <vector>

namespace torvex::batch {

// Where an output goes.
struct Target {
    std::string path;     // the file written: symbolic links followed; "-" standard output
    bool direct = false;  // written directly: standard output, a device, a FIFO, a socket
};

// The target of an output path; nullopt with the reason when it cannot be
// written at all (a folder, a loop of symbolic links).
std::optional<Target> resolve_target(const std::string& path, std::string& reason);

// Why an output cannot be written, as far as can be known before writing
// it (its target cannot be resolved; its folder cannot be written, the
// target is a folder or another user's in a sticky folder): what `check`
// says of the outputs, which the run checks again before its renames.
std::optional<std::string> output_refusal(const std::string& path);

// Temporary files beside their targets, put in place together.  While a
// set holds temporary files, the signals that end a run (see watch_signals)
// remove them before the process ends.
class PendingOutputs {
public:
    PendingOutputs() = default;
    PendingOutputs(const PendingOutputs&) = delete;
    PendingOutputs& operator=(const PendingOutputs&) = delete;
    // Removes the temporary files of a set that was not committed and
    // releases the locks.
    ~PendingOutputs();

    // Takes an advisory lock (flock) on the folder of every file target, in
    // one order so that runs cannot hold each other up for ever; when
    // another run holds one, says so on `err` and waits for it.  False with
    // the reason when a folder cannot be opened or locked.
    bool lock(const std::vector<Target>& targets, std::ostream& err, std::string& reason);

    // Creates an empty temporary file in the target's folder and returns
    // its path; nullopt with the reason when it cannot be created.
    std::optional<std::string> add(const std::string& target, std::string& reason);

    // The name under which writers open a temporary file: its descriptor,
    // held open by the set, in /proc/self/fd.  Opening it never creates a
    // file, so a writer that opens it after a signal removed the temporary
    // file cannot leave a new one behind.
    std::string handle(const std::string& temporary) const;

    // Puts every temporary file in place of its target.  False with the
    // reason when a target cannot be replaced; every target is then as it
    // was before.
    bool commit(std::string& reason);

private:
    enum class Step { Written, Created, Exchanged, MovedAside };
    struct Pending {
        std::string temporary, target;
        int fd = -1;  // the temporary file, held open while it is written
        Step step = Step::Written;
        std::string aside;  // MovedAside: where the replaced file is kept
    };
    bool undo(Pending& p);
    std::vector<Pending> pending_;
    std::vector<int> locks_;
};

// Blocks SIGINT, SIGTERM and every other signal that ends a process by
// default (while it has its default action: not one the parent ignores,
// as nohup does SIGHUP, nor one the program handles) in the calling thread
// and in the threads it starts later, and starts a thread that takes them:
// it removes the temporary files of every pending set (waiting for a
// commit under way to end), says so on standard error and ends the process
// with 130 (SIGINT), 143 (SIGTERM) or 128 + the signal.  Called before any
// other thread is started; later calls do nothing.
void watch_signals();

// A helper's private folder and process group (0: none) that the signal
// watcher stops (SIGKILL to the group) and removes whole if a signal ends
// the run before release_for_signals; the helper removes them itself
// otherwise.
void keep_for_signals(const std::string& folder, pid_t group);
void release_for_signals(const std::string& folder, pid_t group);

}  // namespace torvex::batch
