// The HTML pages of three example jobs (two groups linked with the linking
// error, with and without replication; a test of mixed dichotomous and polytomous items, several focal
// groups) as the built program writes them: Debian's tidy finds no error
// in them and no warning beyond those it gives for valid inline SVG; no id
// is used twice; every link within the page has its target; and every row
// of the items table has a cell under each heading, which the rules that
// hide a column group by its place rely on.  tidy is installed by
// tools/setup.sh; without it the tidy check is skipped, or under CI
// (TORVEX_CI) failed.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/gfortran.hpp"
#include "support/run_torvex.hpp"
#include "support/scratch.hpp"

namespace torvex::e2e {
namespace {

namespace fs = std::filesystem;

struct Example {
    const char* folder;
    const char* job;
    std::vector<std::string> set;  // --set overrides
};
const Example EXAMPLES[] = {
    {"est2pl", "job_linked.toml", {}},
    // With replication: its section, chart and columns, a second chart's ids.
    {"est2pl", "job_linked.toml", {"--set", "replication.draws=100", "--set", "linking.adjust=\"holm\""}},
    {"mixed", "job.toml", {}},
    {"groups", "job.toml", {}},
};

std::string page_of(const Example& e, const testing::ScratchDir& dir) {
    testing::copy_inputs(fs::path(TORVEX_SOURCE_DIR) / "examples" / e.folder, dir.path());
    std::vector<std::string> arguments = {"run", e.job, "--html", "page.html"};
    arguments.insert(arguments.end(), e.set.begin(), e.set.end());
    const testing::RunResult run = testing::run_torvex_with(dir.path(), arguments);
    EXPECT_EQ(run.status, 0) << run.err;
    return testing::read_bytes(dir.path() / "page.html");
}

// tidy's report of a file: its messages, one a line, and its exit status
// (0 clean, 1 warnings, 2 errors).
struct TidyReport {
    int status = -1;
    std::vector<std::string> lines;
};
TidyReport tidy(const fs::path& page) {
    TidyReport r;
    const std::string command = "tidy -q -e -utf8 " + testing::shell_quoted(page) + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return r;
    std::string text;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
    const int status = pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) r.lines.push_back(line);
    return r;
}

// The warnings tidy 5.6 gives for valid inline SVG, whose elements and
// attributes it does not know: an id on an SVG title, an href on an SVG link.
bool known_svg_warning(const std::string& line) {
    return line.find("Warning: <title> proprietary attribute \"id\"") != std::string::npos ||
           line.find("Warning: <a> proprietary attribute \"href\"") != std::string::npos;
}

TEST(HtmlMarkup, TidyFindsNoErrorInTheExamplePages) {
    if (std::system("command -v tidy >/dev/null 2>&1") != 0) {
        if (testing::in_ci()) FAIL() << "tidy is not installed, and TORVEX_CI is set: tools/setup.sh installs it";
        GTEST_SKIP() << "tidy is not installed";
    }
    for (const Example& e : EXAMPLES) {
        SCOPED_TRACE(e.folder);
        testing::ScratchDir dir;
        page_of(e, dir);
        const TidyReport r = tidy(dir.path() / "page.html");
        EXPECT_LE(r.status, 1) << "tidy found errors";
        for (const std::string& line : r.lines) EXPECT_TRUE(known_svg_warning(line)) << line;
    }
}

TEST(HtmlMarkup, IdsAreUniqueLinksHaveTargetsAndRowsAreWhole) {
    const std::regex id_attribute(" id=\"([^\"]*)\"");
    const std::regex fragment_link(" href=\"#([^\"]*)\"");
    for (const Example& e : EXAMPLES) {
        SCOPED_TRACE(e.folder);
        testing::ScratchDir dir;
        const std::string page = page_of(e, dir);
        std::set<std::string> ids;
        for (auto it = std::sregex_iterator(page.begin(), page.end(), id_attribute);
             it != std::sregex_iterator(); ++it)
            EXPECT_TRUE(ids.insert((*it)[1]).second) << "id " << (*it)[1] << " twice";
        for (const char* hook : {"summary-counts", "items-table", "filter-flag", "filter-label",
                                 "filter-count", "flag-any"})
            EXPECT_TRUE(ids.count(hook)) << hook;
        for (auto it = std::sregex_iterator(page.begin(), page.end(), fragment_link);
             it != std::sregex_iterator(); ++it)
            EXPECT_TRUE(ids.count((*it)[1])) << "a link to #" << (*it)[1] << " without its target";

        // Every row has as many cells as the table has headings.
        const std::size_t table = page.find("<table class=\"results\" id=\"items-table\"");
        ASSERT_NE(table, std::string::npos);
        const std::size_t end = page.find("</table>", table);
        const std::string items = page.substr(table, end - table);
        const std::size_t body = items.find("<tbody>");
        auto count = [](const std::string& text, const std::string& what) {
            std::size_t n = 0;
            for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
            return n;
        };
        const std::size_t headings = count(items.substr(0, body), "<th ");
        std::size_t rows = 0;
        for (std::size_t at = items.find("<tr data-item=", body); at != std::string::npos;
             at = items.find("<tr data-item=", at + 1)) {
            const std::string row = items.substr(at, items.find("</tr>", at) - at);
            EXPECT_EQ(count(row, "<td"), headings) << row;
            EXPECT_EQ(row.find("colspan"), std::string::npos) << row;
            ++rows;
        }
        EXPECT_GT(rows, 0u);
        EXPECT_NE(items.find("data-rows=\"" + std::to_string(rows) + "\""), std::string::npos);
    }
}

}  // namespace
}  // namespace torvex::e2e
