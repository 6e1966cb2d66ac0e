// Test support, preloaded into torvex (LD_PRELOAD): a rename whose new
// name ends in the last component $TORVEX_FAIL_RENAME fails with EIO, so
// that a run's commit meets a failing rename at a chosen output.  Every
// other rename goes to the system call.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

bool fails(const char* to) {
    const char* name = std::getenv("TORVEX_FAIL_RENAME");
    if (name == nullptr || *name == '\0') return false;
    const char* slash = std::strrchr(to, '/');
    return std::strcmp(slash ? slash + 1 : to, name) == 0;
}

int renamed(int from_dir, const char* from, int to_dir, const char* to, unsigned flags) {
    if (fails(to)) {
        errno = EIO;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_renameat2, from_dir, from, to_dir, to, flags));
}

}  // namespace

extern "C" int rename(const char* from, const char* to) {
    return renamed(AT_FDCWD, from, AT_FDCWD, to, 0);
}

extern "C" int renameat(int from_dir, const char* from, int to_dir, const char* to) {
    return renamed(from_dir, from, to_dir, to, 0);
}

extern "C" int renameat2(int from_dir, const char* from, int to_dir, const char* to,
                         unsigned flags) {
    return renamed(from_dir, from, to_dir, to, flags);
}
