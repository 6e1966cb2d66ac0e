// Outputs written whole or not at all: each output is written to a
// temporary file beside its target, and all of them are renamed into place
// only when every one was written in full.  A failed run leaves no partial
// or mixed output, and an output path that is one of the run's inputs (or
// another output) is refused before anything is written.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace torvex::batch {

// True when the two paths name the same file: by the file system's identity
// when both exist, else by their normalised absolute paths.
bool same_file(const std::string& a, const std::string& b);

// Temporary files beside their targets, renamed into place together.
class PendingOutputs {
public:
    PendingOutputs() = default;
    PendingOutputs(const PendingOutputs&) = delete;
    PendingOutputs& operator=(const PendingOutputs&) = delete;
    // Removes the temporary files of a set that was not committed.
    ~PendingOutputs();

    // Creates an empty temporary file in the target's folder and returns
    // its path; nullopt with the reason when it cannot be created.
    std::optional<std::string> add(const std::string& target, std::string& reason);

    // Renames every temporary file onto its target.  False with the reason
    // when a rename fails; the targets renamed before it stay in place.
    bool commit(std::string& reason);

private:
    struct Pending {
        std::string temporary, target;
    };
    std::vector<Pending> pending_;
};

}  // namespace torvex::batch
