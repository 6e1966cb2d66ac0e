// Outputs written whole or not at all: each output is written to a
// temporary file beside its target, and all of them are renamed into place
// only when every one was written in full, so a failed run leaves no
// partial or mixed output.  (read_job has refused an output that is one of
// the inputs or another output.)
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace torvex::batch {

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
