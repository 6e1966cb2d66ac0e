// Converting an answers file: the real dialogue reads it, and the run record
// it confirms is written out as a job.
#include "convert/convert.hpp"

#include <algorithm>
#include <fstream>
#include <ostream>
#include <sstream>

#include "param/param.hpp"
#include "driver/tables.hpp"
#include "job/toml_text.hpp"
#include "recio/console.hpp"
#include "recio/recio.hpp"
#include "recio/runtime.hpp"

namespace torvex::convert {
namespace {

// Thrown in place of ending the process when the dialogue cannot go on.
struct DialogueEnded {
    int status;
};

// A run-time diagnostic as lines ended by LF, each indented.
std::string indented(const std::string& diagnostic) {
    std::string text = "  ";
    for (std::size_t i = 0; i < diagnostic.size(); ++i) {
        const char c = diagnostic[i];
        if (c == '\r') continue;
        if (c == '\n') {
            if (i + 1 < diagnostic.size()) text += "\n  ";
            continue;
        }
        text += c;
    }
    return text + "\n";
}

std::string metric_lines(float D) {
    // The dialogue's two metrics, as it stores them.
    if (D == 1.0f) return "metric = \"logistic\"   # D = 1.0\n";
    if (D == 1.703f) return "metric = \"normal\"     # D = 1.703\n";
    return "d = " + job::toml_float(D) + "\n";
}

std::string group_lines(const char* table, const char* comment, const std::string& file,
                        const Text64& FMT, std::int32_t NSKIP) {
    std::string text = "\n[" + std::string(table) + "]" + comment + "\n";
    text += "file = " + job::toml_string(file) + "\n";
    text += "format = " + job::toml_string(FMT.trimmed()) + "\n";
    // The dialogue skips nothing for a count of zero or less.
    text += "skip = " + std::to_string(std::max<std::int32_t>(NSKIP, 0)) + "\n";
    return text;
}

}  // namespace

int convert_answers(const std::string& answers_path, std::ostream& out, std::ostream& err) {
    std::ifstream answers(answers_path, std::ios::binary);
    if (!answers) {
        err << "torvex convert: cannot open the answers file \"" << answers_path << "\"\n";
        return 2;
    }

    RunSpec r;
    std::ostringstream discarded;
    std::ostringstream diagnostics;
    const recio::ExitHandler previous = recio::current_exit_handler();
    recio::console::redirect(answers, discarded, diagnostics);
    recio::set_exit_handler([](int status) { throw DialogueEnded{status}; });
    bool confirmed = false;
    try {
        PARAM(r.TITLE, r.NPAR, r.FIXC, r.D, r.NITEM, r.VARCOV, r.FILE1, r.NSKIP1, r.FMT1, r.FILE2,
              r.NSKIP2, r.FMT2, r.A, r.K, r.THETA1, r.THETA2, r.OUTFIL);
        confirmed = true;
    } catch (const DialogueEnded&) {
    }
    recio::set_exit_handler(previous);
    recio::console::restore();
    if (!confirmed) {
        err << "torvex convert: the answers file \"" << answers_path
            << "\" does not give a confirmed dialogue:\n"
            << indented(diagnostics.str());
        return 2;
    }

    const std::string FILE1 = recio::file_name(recio::FIRST_FILE_UNIT, r.FILE1);
    const std::string FILE2 = recio::file_name(recio::SECOND_FILE_UNIT, r.FILE2);
    const std::string OUTFIL = recio::file_name(recio::REPORT_UNIT, r.OUTFIL);
    const std::pair<const char*, std::string_view> texts[] = {
        {"the title", r.TITLE.trimmed()}, {"the 1ST file's name", FILE1},
        {"the 1ST file's format", r.FMT1.trimmed()}, {"the 2ND file's name", FILE2},
        {"the 2ND file's format", r.FMT2.trimmed()}, {"the output file's name", OUTFIL}};
    for (const auto& [what, text] : texts) {
        if (!job::is_utf8(text)) {
            err << "torvex convert: " << what << " in \"" << answers_path
                << "\" is not UTF-8 text, which a job file must be\n";
            return 2;
        }
    }

    std::string job = "# The run that a dialogue answers file describes";
    if (job::is_utf8(answers_path)) job += ": " + job::toml_string(answers_path);
    job += ".\n# Relative paths are taken from the folder of this job file.\n";
    job += "title = " + job::toml_string(r.TITLE.trimmed()) + "\n";
    job += "\n[model]\n";
    job += "parameters = " + std::to_string(r.NPAR) + "\n";
    if (r.NPAR == 3) job += std::string("fixed_c = ") + (r.FIXC ? "true" : "false") + "\n";
    job += metric_lines(r.D);
    job += std::string("matrices = ") + (r.VARCOV ? "true" : "false") + "\n";
    job += "items = " + std::to_string(r.NITEM) + "\n";
    job += group_lines("reference", "      # group 1: the 1ST file", FILE1, r.FMT1,
                       r.NSKIP1);
    job += group_lines("focal", "          # group 2: the 2ND file, put on the reference scale", FILE2, r.FMT2,
                       r.NSKIP2);
    job += "\n[equating]\n";
    job += "a = " + job::toml_float(r.A) + "\n";
    job += "k = " + job::toml_float(r.K) + "\n";
    job += "\n[interval]\n";
    job += "theta = [" + job::toml_float(r.THETA1) + ", " + job::toml_float(r.THETA2) + "]\n";
    job += "\n[outputs]\n";
    job += "report = " + job::toml_string(OUTFIL) + "\n";
    out << job;
    out.flush();
    return out ? 0 : 2;
}

}  // namespace torvex::convert
