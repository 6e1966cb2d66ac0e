// Converting an answers file: the real dialogue reads it, and the run record
// it confirms is written out as a job.
#include "convert/convert.hpp"

#include <cmath>
#include <fstream>
#include <ostream>
#include <sstream>
#include <vector>

#include "common/model.hpp"
#include "common/printable.hpp"
#include "common/quoted.hpp"
#include "job/bounds.hpp"

#include "param/param.hpp"
#include "driver/tables.hpp"
#include "job/toml_text.hpp"
#include "recio/session.hpp"
#include "recio/recio.hpp"
#include "recio/runtime.hpp"

namespace torvex::convert {
namespace {

// Thrown in place of ending the process when the dialogue cannot go on.
struct DialogueEnded {
    // The status the dialogue wanted to end with. convert_answers catches the exception without
    // reading it and returns 2 whatever it was.
    int status;
};

// Installed as the session's exit handler. It must not return, and throwing unwinds the dialogue's
// frames back to the catch in convert_answers.
[[noreturn]] void throw_dialogue_ended(int status) { throw DialogueEnded{status}; }

// A run-time diagnostic as lines ended by LF, each indented.
std::string indented(const std::string& diagnostic) {
    // For example "A\r\nB\n" becomes "  A\n  B\n": the carriage return is dropped, the inner line
    // feed brings the next indent, and the last one is skipped because the return adds its own. An
    // empty diagnostic gives a line of two spaces.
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

// The comparisons are exact on purpose: a named metric stands for one float value, and a D that
// differs at all, such as 1.7, is written out as a number.
std::string metric_lines(float D) {
    // The dialogue's two metrics, as it stores them.
    if (D == 1.0f) return "metric = \"logistic\"   # D = 1.0\n";
    // The f suffix matters: 1.703 has no exact binary form, so a float D would not equal the
    // double constant.
    if (D == 1.703f) return "metric = \"normal\"     # D = 1.703\n";
    return "d = " + job::toml_float(D) + "\n";
}

// The comment goes directly after the closing bracket, so the caller supplies its leading spaces
// and its # sign.
std::string group_lines(const char* table, const char* comment, const std::string& file,
                        const Text64& FMT, std::int32_t NSKIP) {
    std::string text = "\n[" + std::string(table) + "]" + comment + "\n";
    text += "file = " + job::toml_string(file) + "\n";
    text += "format = " + job::toml_string(FMT.trimmed()) + "\n";
    // A count below 0 skips nothing in a job as in the dialogue, and the
    // report echoes it as it is.
    text += "skip = " + std::to_string(NSKIP) + "\n";
    // With NSKIP = -2 the table holds "skip = -2" followed by this note.
    if (NSKIP < 0) text += "# below 0: no records skipped, the count shown in the report\n";
    return text;
}

// Why no job gives the report the dialogue writes on these answers: each
// answer a batch run refuses, or would compute or echo otherwise.  Empty
// when the job's run writes the dialogue's report byte for byte.
std::vector<std::string> inexpressible(const RunSpec& r) {
    // Reasons are collected rather than returned at the first, so one run shows the user
    // everything to change in the answers.
    std::vector<std::string> reasons;
    const std::pair<const char*, const Text64*> names[] = {
        {"the 1ST file's name", &r.FILE1}, {"the 2ND file's name", &r.FILE2},
        {"the output file's name", &r.OUTFIL}};
    const int units[] = {recio::FIRST_FILE_UNIT, recio::SECOND_FILE_UNIT, recio::REPORT_UNIT};
    // names and units are read with the same index, so their entries must stay in the same order.
    for (int i = 0; i < 3; ++i) {
        // The dialogue opens fort27, fort26 or fort25 for a blank name but
        // echoes the blank; a job echoes the name of the file it opens.
        if (names[i].second->trimmed().empty())
            reasons.push_back(std::string(names[i].first) + " is blank: the dialogue uses " +
                              recio::file_name(units[i], *names[i].second) +
                              " and its report shows a blank name, which a job cannot show; "
                              "answer " + recio::file_name(units[i], *names[i].second) +
                              " to name that file");
    }
    if (r.OUTFIL.trimmed() == "-")
        reasons.push_back("the output file's name is \"-\", which in a job means standard output");
    // How many values one item's record holds under this model, with or without matrices; both
    // formats are checked against it.
    const int per_item = values_per_record(model_kind(r.NPAR, r.FIXC), r.VARCOV);
    const std::pair<const char*, const Text64*> formats[] = {{"the 1ST file's format", &r.FMT1},
                                                             {"the 2ND file's format", &r.FMT2}};
    for (const auto& [what, FMT] : formats) {
        // A batch run checks a record format before reading; the dialogue
        // stops with error 3 when it reads the file.  "csv" and "table"
        // name tables in a job.
        recio::FormatError error;
        if (!recio::check_read_format(FMT->trimmed(), per_item, error))
            reasons.push_back(std::string(what) + " " + in_quotes(FMT->trimmed()) +
                              " cannot be used: at column " + std::to_string(error.column) +
                              " of the format, " + error.reason);
    }
    if (const auto why = unprintable(r.TITLE.trimmed()))
        reasons.push_back("the title " + *why + ", which a batch run refuses in its outputs");
    // Zero and negative values are refused here along with infinities and NaN.
    if (!std::isfinite(r.A) || !(r.A > 0.0f))
        reasons.push_back("A is " + job::toml_float(r.A) +
                          ": a batch run takes only a finite A above 0");
    if (!std::isfinite(r.K))
        reasons.push_back("K is " + job::toml_float(r.K) + ": a batch run takes only a finite K");
    // The tests for a finite A above 0 are repeated so that a bad A is reported once, by the check
    // above. With A = 1.2, K = 0.5 and b = 1 the dialogue takes 1.5 for group 2 and a batch run
    // 1.7; with A = 1 the two agree.
    if (r.NPAR == 1 && std::isfinite(r.A) && r.A > 0.0f && r.A != 1.0f)
        reasons.push_back("A is " + job::toml_float(r.A) +
                          " under the one-parameter model: the dialogue's closed-interval "
                          "areas take b + K for group 2, a batch run A*b + K");
    // At most one of the two interval reasons is given: the bounds are compared with each other
    // only once both are finite and in range. The comparison is strict, so [2, 2] is refused too.
    if (!std::isfinite(r.THETA1) || !std::isfinite(r.THETA2) ||
        std::fabs(r.THETA1) > job::MAX_THETA || std::fabs(r.THETA2) > job::MAX_THETA)
        reasons.push_back("the interval [" + job::toml_float(r.THETA1) + ", " +
                          job::toml_float(r.THETA2) + "] reaches beyond [-" +
                          job::toml_float(static_cast<float>(job::MAX_THETA)) + ", " +
                          job::toml_float(static_cast<float>(job::MAX_THETA)) +
                          "], which a batch run refuses");
    else if (!(r.THETA1 < r.THETA2))
        reasons.push_back("the interval [" + job::toml_float(r.THETA1) + ", " +
                          job::toml_float(r.THETA2) +
                          "] does not run upwards: a batch run takes THETA1 below THETA2");
    return reasons;
}

}  // namespace

int convert_answers(const std::string& answers_path, std::ostream& out, std::ostream& err) {
    // Opened as binary so that line ends reach the dialogue as they stand in the file.
    std::ifstream answers(answers_path, std::ios::binary);
    if (!answers) {
        err << "torvex convert: cannot open the answers file \"" << answers_path << "\"\n";
        return 2;
    }

    RunSpec r;
    std::ostringstream discarded;
    std::ostringstream diagnostics;
    // Becomes true only when PARAM returns normally. If the exit handler throws instead, r may be
    // partly filled and must not be used.
    bool confirmed = false;
    {
        // The three streams are declared outside this block because the session uses them until it
        // ends. The block closes before anything is reported, so the console channels and the exit
        // handler are back in place by then.
        const recio::ConsoleSession session(answers, discarded, diagnostics,
                                            {.exit = throw_dialogue_ended});
        try {
            PARAM(r.TITLE, r.NPAR, r.FIXC, r.D, r.NITEM, r.VARCOV, r.FILE1, r.NSKIP1, r.FMT1,
                  r.FILE2, r.NSKIP2, r.FMT2, r.A, r.K, r.THETA1, r.THETA2, r.OUTFIL);
            confirmed = true;
        } catch (const DialogueEnded&) {
        }
    }
    if (!confirmed) {
        err << "torvex convert: the answers file \"" << answers_path
            << "\" does not give a confirmed dialogue:\n"
            << indented(diagnostics.str());
        return 2;
    }

    // Named locals, because texts below keeps views into these strings.
    const std::string FILE1 = recio::file_name(recio::FIRST_FILE_UNIT, r.FILE1);
    const std::string FILE2 = recio::file_name(recio::SECOND_FILE_UNIT, r.FILE2);
    const std::string OUTFIL = recio::file_name(recio::REPORT_UNIT, r.OUTFIL);
    const std::pair<const char*, std::string_view> texts[] = {
        {"the title", r.TITLE.trimmed()}, {"the 1ST file's name", FILE1},
        {"the 1ST file's format", r.FMT1.trimmed()}, {"the 2ND file's name", FILE2},
        {"the 2ND file's format", r.FMT2.trimmed()}, {"the output file's name", OUTFIL}};
    for (const auto& [what, text] : texts) {
        // Checked before inexpressible, whose messages quote the formats, and before any of these
        // texts is written into the job.
        if (!job::is_utf8(text)) {
            err << "torvex convert: " << what << " in \"" << answers_path
                << "\" is not UTF-8 text, which a job file must be\n";
            return 2;
        }
    }
    if (const std::vector<std::string> reasons = inexpressible(r); !reasons.empty()) {
        err << "torvex convert: no job gives the report of the answers in \"" << answers_path
            << "\":\n";
        for (const std::string& reason : reasons) err << "  " << reason << "\n";
        return 2;
    }

    // The job is built whole in memory and reaches out only after every refusal has been passed,
    // so a refused conversion writes nothing there.
    std::string job = "# The run that a dialogue answers file describes";
    // The path serves only as a remark in the job, so one that is not UTF-8 is left out and the
    // conversion goes on.
    if (job::is_utf8(answers_path)) job += ": " + job::toml_string(answers_path);
    job += ".\n# Relative paths are taken from the folder of this job file.\n";
    job += "title = " + job::toml_string(r.TITLE.trimmed()) + "\n";
    job += "\n[model]\n";
    job += "parameters = " + std::to_string(r.NPAR) + "\n";
    // The other models have no c to fix, so FIXC is dropped for them.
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
    // Flushing first brings a delayed write error into the stream's state, so that the return
    // value can report it.
    out.flush();
    return out ? 0 : 2;
}

}  // namespace torvex::convert
