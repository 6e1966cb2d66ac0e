#include "run/commit.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace torvex::batch {
namespace fs = std::filesystem;

PendingOutputs::~PendingOutputs() {
    for (const Pending& p : pending_) std::remove(p.temporary.c_str());
}

std::optional<std::string> PendingOutputs::add(const std::string& target, std::string& reason) {
    const fs::path path(target);
    fs::path folder = path.parent_path();
    if (folder.empty()) folder = ".";
    std::string base = ".";
    base += path.filename().string();
    base += ".tmp-XXXXXX";
    std::string name = (folder / base).string();
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        reason = std::strerror(errno);
        return std::nullopt;
    }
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
    ::close(fd);
    pending_.push_back({name, target});
    return name;
}

bool PendingOutputs::commit(std::string& reason) {
    while (!pending_.empty()) {
        const Pending p = pending_.front();
        if (std::rename(p.temporary.c_str(), p.target.c_str()) != 0) {
            reason = "cannot rename \"" + p.temporary + "\" to \"" + p.target +
                     "\": " + std::strerror(errno);
            return false;
        }
        pending_.erase(pending_.begin());
    }
    return true;
}

}  // namespace torvex::batch
