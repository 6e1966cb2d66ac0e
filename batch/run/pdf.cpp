#include "run/pdf.hpp"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "run/commit.hpp"

extern char** environ;

namespace torvex::batch {
namespace {

bool runnable(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// A program's name looked up on PATH as a shell would, without one.
std::optional<std::string> on_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const std::string folder = end > start ? folders.substr(start, end - start) : ".";
        const std::string candidate = folder + "/" + name;
        if (runnable(candidate)) return candidate;
        start = end + 1;
    }
    return std::nullopt;
}

// A folder of this process's own, removed with all it holds (by the signal
// watcher if a signal ends the run meanwhile).
struct PrivateFolder {
    std::string path;
    explicit PrivateFolder(std::string& reason) {
        const char* tmp = std::getenv("TMPDIR");
        std::string name = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                           "/torvex-pdf-XXXXXX";
        if (::mkdtemp(name.data()) == nullptr)
            reason = "cannot make a temporary folder for Chromium (" + name + "): " +
                     std::strerror(errno);
        else
            path = name;
        if (!path.empty()) keep_for_signals(path, 0);
    }
    ~PrivateFolder() {
        if (path.empty()) return;
        release_for_signals(path, 0);
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;
};

// file:// and the path, each byte outside the URL's unreserved ones
// percent-encoded, so that a space or a '#' in the temporary folder's name
// stays part of the path.
std::string file_url(const std::string& path) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (const unsigned char c : path) {
        if (std::isalnum(c) != 0 || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += HEX[c >> 4];
            url += HEX[c & 15];
        }
    }
    return url;
}

// The last line of Chromium's log that is not the noise of a machine
// without a session bus, cut to a readable length.
std::string last_words(const std::string& log) {
    std::ifstream in(log);
    std::string line, last;
    while (std::getline(in, line)) {
        if (line.empty() || line.find("dbus") != std::string::npos) continue;
        last = line;
    }
    if (last.size() > 300) last = last.substr(0, 300) + "...";
    return last.empty() ? std::string() : ": " + last;
}

// Starts `args` (args[0] a path) with standard input from /dev/null and
// standard output and error into `log`, in a process group of its own so
// that the browser and every process it started can be stopped together;
// waits at most `seconds`.  True with the wait status, or false with the
// reason when it could not be started or ran out of time (it is killed).
bool run_program(const std::vector<std::string>& args, const std::string& log, int seconds,
                 int& status, std::string& reason) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawnattr_t attributes;
    ::posix_spawn_file_actions_init(&files);
    ::posix_spawnattr_init(&attributes);
    ::posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, log.c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::posix_spawn_file_actions_adddup2(&files, STDOUT_FILENO, STDERR_FILENO);
    // The run's threads block the signals that end it (watch_signals); the
    // browser starts with none blocked.
    sigset_t none;
    sigemptyset(&none);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setpgroup(&attributes, 0);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
    pid_t pid = 0;
    const int started = ::posix_spawn(&pid, argv[0], &files, &attributes, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&files);
    ::posix_spawnattr_destroy(&attributes);
    if (started != 0) {
        reason = "chromium (" + args[0] + ") could not be started: " + std::strerror(started);
        return false;
    }
    // A signal that ends the run stops the browser too (its group is not
    // the terminal's, so Ctrl-C does not reach it).
    keep_for_signals("", pid);
    struct Release {
        pid_t pid;
        ~Release() { release_for_signals("", pid); }
    } release{pid};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) {
            reason = std::string("waiting for chromium failed: ") + std::strerror(errno);
            ::kill(-pid, SIGKILL);
            return false;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(-pid, SIGKILL);
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            reason = "chromium did not print the page within " + std::to_string(seconds) +
                     " s and was stopped";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Whatever the browser left running in its group goes with it.
    ::kill(-pid, SIGKILL);
    return true;
}

// The time limit; nullopt with why when TORVEX_PDF_SECONDS is not a whole
// number of seconds from 1 to 86,400.
std::optional<int> pdf_seconds(std::string& why) {
    const char* given = std::getenv(PDF_SECONDS_VARIABLE);
    if (given == nullptr || *given == '\0') return PDF_SECONDS;
    char* end = nullptr;
    errno = 0;
    const long seconds = std::strtol(given, &end, 10);
    if (errno == 0 && *end == '\0' && seconds >= 1 && seconds <= 86400)
        return static_cast<int>(seconds);
    why = std::string(PDF_SECONDS_VARIABLE) + " is \"" + given +
          "\": give the seconds Chromium may take to print the page, a whole number from 1 to "
          "86400";
    return std::nullopt;
}

}  // namespace

std::optional<std::string> find_chromium(std::string& why) {
    const char* named = std::getenv(CHROMIUM_VARIABLE);
    if (named != nullptr && *named != '\0') {
        const std::string name = named;
        const std::optional<std::string> found =
            name.find('/') != std::string::npos ? (runnable(name) ? std::optional(name) : std::nullopt)
                                                : on_path(name);
        if (!found)
            why = std::string("chromium was not found: ") + CHROMIUM_VARIABLE + " names \"" + name +
                  "\", which is not a program that can be run";
        return found;
    }
    for (const char* name : {"chromium", "chromium-browser"}) {
        if (auto found = on_path(name)) return found;
    }
    why = std::string("chromium was not found on PATH (nor chromium-browser); install it, or "
                      "give its path in ") + CHROMIUM_VARIABLE;
    return std::nullopt;
}

std::optional<Diagnostic> pdf_fault(const job::Job& job) {
    if (!job.outputs.pdf) return std::nullopt;
    std::string why;
    if (!find_chromium(why))
        return Diagnostic{FaultKind::Output, job.place_of("outputs.pdf"),
                          "outputs.pdf: " + why + "; outputs.pdf needs it to print the HTML page"};
    if (!pdf_seconds(why))
        return Diagnostic{FaultKind::Output, job.place_of("outputs.pdf"), "outputs.pdf: " + why};
    return std::nullopt;
}

bool write_pdf(const std::string& path, const std::string& shown,
               const std::function<void(std::ostream&)>& page, std::string& reason) {
    std::string why;
    const std::optional<std::string> chromium = find_chromium(why);
    if (!chromium) {
        reason = why + "; outputs.pdf needs it to print the HTML page";
        return false;
    }
    const PrivateFolder folder(reason);
    if (folder.path.empty()) return false;
    const std::string html = folder.path + "/page.html";
    const std::string pdf = folder.path + "/page.pdf";
    const std::string log = folder.path + "/chromium.log";
    {
        std::ofstream file(html, std::ios::binary | std::ios::trunc);
        page(file);
        file.close();
        if (!file) {
            reason = "the page to print could not be written into " + folder.path;
            return false;
        }
    }
    std::vector<std::string> args = {*chromium,
                                     "--headless",
                                     "--disable-gpu",
                                     "--no-first-run",
                                     "--disable-background-networking",
                                     "--disable-component-update",
                                     "--disable-sync",
                                     "--disable-extensions",
                                     "--user-data-dir=" + folder.path + "/profile",
                                     "--no-pdf-header-footer",
                                     "--print-to-pdf=" + pdf};
    // Chromium's sandbox cannot start as root: it refuses to run then
    // unless told to go without it.
    if (::geteuid() == 0) args.push_back("--no-sandbox");
    args.push_back(file_url(html));
    int status = 0;
    const std::optional<int> seconds = pdf_seconds(reason);
    if (!seconds || !run_program(args, log, *seconds, status, reason)) return false;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        reason = "chromium (" + *chromium + ") " +
                 (WIFEXITED(status) ? "ended with status " + std::to_string(WEXITSTATUS(status))
                                    : "was ended by signal " + std::to_string(WTERMSIG(status))) +
                 " printing the page" + last_words(log);
        return false;
    }
    std::ifstream printed(pdf, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(printed)), std::istreambuf_iterator<char>());
    if (bytes.compare(0, 5, "%PDF-") != 0) {
        reason = "chromium (" + *chromium + ") wrote no PDF" + last_words(log);
        return false;
    }
    errno = 0;
    if (path == "-") {
        std::cout.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        std::cout.flush();
        if (std::cout) return true;
        reason = "writing to standard output failed" +
                 (errno != 0 ? std::string(": ") + std::strerror(errno) : std::string());
        return false;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        reason = "writing \"" + shown + "\" failed" +
                 (errno != 0 ? std::string(": ") + std::strerror(errno) : std::string());
        return false;
    }
    return true;
}

}  // namespace torvex::batch
