// torvex-docs PAGE [FILE]: writes a generated reference page (job-file,
// outputs or man) to FILE, or to standard output.
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <string>

#include "pages.hpp"

int main(int argc, char** argv) {
    // Status 2 means a wrong call, here or for an unknown page name; status 1 means that building
    // or writing the page failed.
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: torvex-docs job-file|outputs|man|r-settings [FILE]\n";
        return 2;
    }
    const std::string page = argv[1];
    std::string text;
    // The whole page is built in memory before FILE is opened, so a page that throws leaves an
    // existing FILE as it was.
    try {
        if (page == "job-file")
            text = torvex::docs::job_file_page();
        else if (page == "outputs")
            text = torvex::docs::outputs_page();
        else if (page == "man")
            text = torvex::docs::man_page();
        else if (page == "r-settings")
            text = torvex::docs::r_settings_page();
        else {
            std::cerr << "torvex-docs: no page " << page << " (job-file, outputs, man or r-settings)\n";
            return 2;
        }
    } catch (const std::exception& e) {
        std::cerr << "torvex-docs: " << page << ": " << e.what() << "\n";
        return 1;
    }
    if (argc == 2) {
        std::cout << text;
        return std::cout ? 0 : 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << text;
    // Closing flushes the buffer and sets the stream's fail state if that fails, so the test has
    // to come after it.
    out.close();
    if (!out) {
        std::cerr << "torvex-docs: cannot write " << argv[2] << ": " << std::strerror(errno) << "\n";
        return 1;
    }
    return 0;
}
