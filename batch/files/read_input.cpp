#include "files/read_input.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace torvex::files {
namespace {

// The file's descriptor, closed when the reading ends.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Bytes read from a stream are taken in pieces of this size at least.
constexpr std::size_t PIECE = std::size_t{1} << 16;

// The lengths of the lines read so far, piece by piece: a line end is a CR,
// an LF, or the pair CR LF (one end).
class LineWatch {
public:
    explicit LineWatch(std::uint64_t most) : most_(most) {}

    // Takes the next bytes of the file; false once a line is longer than
    // the bound (line() then says which).
    bool take(const char* from, std::size_t count) {
        const char* const end = from + count;
        const char* next_lf = static_cast<const char*>(std::memchr(from, '\n', count));
        const char* next_cr = static_cast<const char*>(std::memchr(from, '\r', count));
        const char* at = from;
        while (at < end) {
            const char* line_end = next_lf == nullptr   ? next_cr
                                   : next_cr == nullptr ? next_lf
                                                        : std::min(next_lf, next_cr);
            if (line_end == nullptr) {
                length_ += static_cast<std::uint64_t>(end - at);
                after_cr_ = false;
                return length_ <= most_;
            }
            length_ += static_cast<std::uint64_t>(line_end - at);
            if (length_ > most_) return false;
            // The LF of a CR LF pair ends no second line.
            if (!(*line_end == '\n' && line_end == at && after_cr_)) ++line_;
            after_cr_ = *line_end == '\r';
            length_ = 0;
            at = line_end + 1;
            const auto rest = static_cast<std::size_t>(end - at);
            if (line_end == next_lf) next_lf = static_cast<const char*>(std::memchr(at, '\n', rest));
            if (line_end == next_cr) next_cr = static_cast<const char*>(std::memchr(at, '\r', rest));
        }
        return true;
    }
    // The line (from 1) being read.
    std::uint64_t line() const { return line_ + 1; }

private:
    std::uint64_t most_;
    std::uint64_t length_ = 0;  // of the line being read, so far
    std::uint64_t line_ = 0;    // lines ended so far
    bool after_cr_ = false;     // the last byte taken was a CR
};

InputFault refused(const std::string& message) { return {message, false}; }

// Makes room for `size` bytes; false when the memory cannot be had.
bool make_room(std::string& bytes, std::size_t size) {
    try {
        bytes.resize(size);
        return true;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    return false;
}

}  // namespace

std::string bound_text(std::uint64_t bytes) {
    std::string text;
    if (bytes % GIB == 0)
        text = std::to_string(bytes / GIB) + " GiB";
    else if (bytes % MIB == 0)
        text = std::to_string(bytes / MIB) + " MiB";
    else
        return std::to_string(bytes) + " bytes";
    return text + " (" + std::to_string(bytes) + " bytes)";
}

std::optional<InputFault> read_input(const std::string& path, const InputBounds& bounds,
                                     const std::string& what, std::string& bytes) {
    bytes.clear();
    const std::string cannot_read = "cannot read " + what + ": ";
    int opened;
    if (path == "-") {
        // Standard input, on a descriptor of its own (closed at the end).
        opened = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
    } else {
        do {
            opened = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        } while (opened < 0 && errno == EINTR);
    }
    if (opened < 0) return refused("cannot open " + what + ": " + std::strerror(errno));
    const Descriptor fd(opened);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return refused(cannot_read + std::strerror(errno));
    if (S_ISDIR(st.st_mode)) return refused("cannot open " + what + ": it is a folder");
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return refused(cannot_read +
                       "it is a device, not a file (a device such as /dev/zero may never end); "
                       "give a file, or a FIFO that a program writes");
    const bool regular = S_ISREG(st.st_mode);
    const auto most = bounds.file_bytes;
    auto too_large = [&] {
        return refused(cannot_read + "it is larger than " + bound_text(most) +
                       ", the bound for " + bounds.kind);
    };
    auto no_memory = [&](std::uint64_t size) {
        bytes = std::string();
        return InputFault{cannot_read + "not enough memory to hold " +
                              (regular ? "its " + std::to_string(size) + " bytes"
                                       : "more than " + std::to_string(size) + " bytes of it"),
                          true};
    };
    const auto known = static_cast<std::uint64_t>(std::max<off_t>(st.st_size, 0));
    if (regular && known > most) return too_large();
    // A plain file is read into room for its size and one byte more, which
    // tells that it ended there (or grew while it was read).
    std::size_t filled = 0;
    if (!make_room(bytes, regular ? static_cast<std::size_t>(known) + 1 : PIECE))
        return no_memory(known);
    LineWatch lines(bounds.line_bytes);
    for (;;) {
        if (filled == bytes.size()) {
            if (filled > most) {
                bytes = std::string();
                return too_large();
            }
            const std::size_t grown = static_cast<std::size_t>(
                std::min<std::uint64_t>(std::max<std::uint64_t>(2 * filled, PIECE), most + 1));
            if (!make_room(bytes, grown)) return no_memory(filled);
        }
        const ssize_t got = ::read(fd.get(), bytes.data() + filled, bytes.size() - filled);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            const int error = errno;
            bytes = std::string();
            return refused(cannot_read + std::strerror(error));
        }
        if (got == 0) break;
        if (!lines.take(bytes.data() + filled, static_cast<std::size_t>(got))) {
            bytes = std::string();
            return refused(cannot_read + "line " + std::to_string(lines.line()) +
                           " is longer than " + bound_text(bounds.line_bytes) +
                           ", the bound for a line of " + bounds.kind);
        }
        filled += static_cast<std::size_t>(got);
    }
    if (filled > most) {
        bytes = std::string();
        return too_large();
    }
    bytes.resize(filled);
    return std::nullopt;
}

}  // namespace torvex::files
