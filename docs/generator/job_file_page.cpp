/*
 * Writes the Markdown reference of the job file by walking job::job_keys() several times: once for
 * the keys outside any table, then once for each key of type Table, which becomes a section with
 * its own rows. Sections and rows therefore follow the order of that key table.
 */
#include <sstream>
#include <string>
#include <string_view>

#include "job/keys.hpp"
#include "key_text.hpp"
#include "markdown.hpp"
#include "pages.hpp"

namespace torvex::docs {
namespace {

using job::KeySpec;
using job::Type;

// An empty default becomes the plain word none, without a code span, so it cannot be taken for a
// value to type.
std::string fallback(const KeySpec& key) {
    return key.fallback.empty() ? "none" : code(key.fallback);
}

void key_rows(std::ostream& out, std::string_view table) {
    out << "| Key | Type | Choices | Default | Meaning |\n"
        << "|---|---|---|---|---|\n";
    for (const KeySpec& key : job::job_keys()) {
        // The parent must equal table exactly, so a nested table's keys are not repeated under the
        // outer one.
        if (key.type == Type::Table || job::parent_part(key.path) != table) continue;
        out << "| " << code(key.path) << " | " << cell(job::expected(key.type)) << " | "
            << cell(choices(key)) << " | " << cell(fallback(key)) << " | " << cell(key.doc)
            << " |\n";
    }
}

}  // namespace

std::string job_file_page() {
    std::ostringstream out;
    out << "# The job file\n\n"
        << generated_note("batch/job/keys.cpp, the key table the job reader checks every key "
                          "against")
        << "A job file is TOML.  Each key below has its type, the values it allows, the value "
           "a job without the key gets (none: the key is required where the run needs it, or "
           "its meaning says what happens without it), and what it holds.  Any key can also "
           "be given on the command line as `--set KEY=VALUE`.\n\n"
        << "## Top-level keys\n\n";
    key_rows(out, "");
    for (const KeySpec& key : job::job_keys()) {
        if (key.type != Type::Table) continue;
        out << "\n## [" << key.path << "]\n\n" << sentence(key.doc) << "\n\n";
        key_rows(out, key.path);
    }
    return out.str();
}

}  // namespace torvex::docs
