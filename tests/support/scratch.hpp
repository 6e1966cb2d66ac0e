// Test support: a scratch folder of the running test, and whole files read
// and written as bytes.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "recio/recio.hpp"

namespace torvex::testing {

// The whole content of a file, as bytes; empty when it cannot be read.
inline std::string read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Every entry of a folder, by its path below the folder, with its bytes;
// a symbolic link as "-> " and what it points to, so that a test sees a
// link replaced by a file.
inline std::map<std::string, std::string> folder_contents(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        files[name] = entry.is_symlink() ? "-> " + fs::read_symlink(entry.path()).string()
                                         : read_bytes(entry.path());
    }
    return files;
}

// Makes the file hold exactly `bytes`.
inline void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A fresh folder under the system's temporary folder, removed with
// everything in it when the object goes; the files the record facility
// still holds open are closed first.  Its name is short, so that the names
// of files in it fit the program's 64-character fields.
class ScratchDir {
public:
    ScratchDir() {
        std::string name = (std::filesystem::temp_directory_path() / "tvx-XXXXXX").string();
        if (mkdtemp(name.data()) == nullptr)
            throw std::runtime_error("cannot make a scratch folder " + name);
        path_ = name;
    }
    ~ScratchDir() {
        recio::close_all();
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    bool exists(const std::string& name) const { return std::filesystem::exists(path_ / name); }
    std::string read(const std::string& name) const { return read_bytes(path_ / name); }

    // Writes the bytes as they are and returns the file's path.
    std::string put(const std::string& name, const std::string& bytes) const {
        write_bytes(path_ / name, bytes);
        return file(name);
    }

    // Writes the lines, each ended by CR LF, and returns the file's path.
    std::string write(const std::string& name, const std::vector<std::string>& lines) const {
        std::string bytes;
        for (const std::string& line : lines) bytes += line + "\r\n";
        return put(name, bytes);
    }

private:
    std::filesystem::path path_;
};

}  // namespace torvex::testing
