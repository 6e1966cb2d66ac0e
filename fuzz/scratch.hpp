// A fuzz target's scratch folder under /tmp, made when the target starts
// and removed with everything in it when the process ends.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <stdlib.h>

namespace torvex::fuzz {

inline std::string scratch_folder(const std::string& target) {
    std::string pattern = "/tmp/torvex-fuzz-" + target + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    static std::vector<std::string> made;
    if (made.empty())
        std::atexit([] {
            for (const std::string& folder : made) {
                std::error_code ignored;
                std::filesystem::remove_all(folder, ignored);
            }
        });
    made.push_back(pattern);
    return pattern;
}

}  // namespace torvex::fuzz
