#include "run/run.hpp"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <thread>

#include <unistd.h>

#include "run/commit.hpp"
#include "run/compute.hpp"
#include "run/report_refusal.hpp"
#include "run/link.hpp"
#include "run/paths.hpp"
#include "run/read_groups.hpp"
#include "csv/write_csv.hpp"
#include "html/page.hpp"
#include "job/linking_faults.hpp"
#include "json/write_json.hpp"
#include "linking/error.hpp"
#include "linking/check_settings.hpp"
#include "numeric/shortest.hpp"

#ifndef TORVEX_VERSION
#define TORVEX_VERSION "unknown"
#endif

namespace torvex::batch {
namespace {

enum class OutputKind { Report, Csv, Json, Html };

struct Output {
    OutputKind kind;
    const char* key;     // "outputs.report", ...
    std::string target;  // the path written (read_job resolved it)
};

// The job's outputs, in the order of job::OUTPUT_KEYS.
std::vector<Output> outputs_of(const job::Job& job) {
    constexpr OutputKind KINDS[] = {OutputKind::Report, OutputKind::Csv, OutputKind::Json,
                                    OutputKind::Html};
    std::vector<Output> list;
    for (std::size_t i = 0; i < std::size(job::OUTPUT_KEYS); ++i) {
        const auto& [key, path] = job::OUTPUT_KEYS[i];
        if (job.outputs.*path) list.push_back({KINDS[i], key, *(job.outputs.*path)});
    }
    return list;
}

using job::form_word;

// The format line of the report header: the record format, or the form of
// a table.
std::string shown_format(const job::GroupFile& file) {
    return file.form == job::FileForm::Record ? file.format : form_word(file.form);
}

ReportHeader report_header(const job::Job& job) {
    ReportHeader h;
    h.title = job.title;
    h.file1 = job.reference.written;
    h.format1 = shown_format(job.reference);
    h.skip1 = job.reference.skip;
    h.file2 = job.focal.written;
    h.format2 = shown_format(job.focal);
    h.skip2 = job.focal.skip;
    h.outfil = job.outputs.report ? shown_name(job.path, *job.outputs.report) : std::string();
    return h;
}

outcome::InputEcho input_echo(const job::GroupFile& file) {
    return {file.path, form_word(file.form),
            file.form == job::FileForm::Record ? file.format : std::string(), file.skip};
}

outcome::JobEcho job_echo(const job::Job& job) {
    outcome::JobEcho echo;
    echo.path = job.path;
    echo.items = job.items;
    echo.reference = input_echo(job.reference);
    echo.focal = input_echo(job.focal);
    echo.report = job.outputs.report;
    echo.csv = job.outputs.csv;
    echo.json = job.outputs.json;
    echo.html = job.outputs.html;
    return echo;
}

// "2PL", "3PL with a fixed c".
std::string model_words(ModelKind kind) {
    return std::string(parameters_name(kind)) + (model_info(kind).FIXC ? " with a fixed c" : "");
}

void describe_file(std::ostream& out, const char* which, const job::GroupFile& file) {
    out << which << file.path << " (";
    if (file.form == job::FileForm::Record)
        out << "record format " << file.format << ", " << file.skip << " records skipped";
    else
        out << form_word(file.form) << ", " << file.skip << " lines before the header";
    out << ")\n";
}

std::string item_words(const Groups& groups, int item) {
    const std::string& label = groups.labels[static_cast<std::size_t>(item - 1)];
    return label.empty() ? std::to_string(item) : label;
}

// What linking would do: the method, the anchors, purification and the
// adjustment of p-values.
void describe_linking(const job::Job& job, const Groups& groups, const std::vector<int>& anchors,
                      std::ostream& out) {
    const linking::Settings& l = job.linking;
    if (l.method == linking::Method::Given) {
        out << "equating: A = " << shortest_text(job.run.equating.A) << ", K = " << shortest_text(job.run.equating.K)
            << "\n";
    } else {
        out << "equating: A and K linked by " << linking::method_word(l.method) << " from "
            << anchors.size() << (anchors.size() == 1 ? " anchor" : " anchors");
        if (anchors.size() == groups.items()) {
            out << " (all items)";
        } else {
            out << ":";
            for (int item : anchors) out << " " << item_words(groups, item);
        }
        out << "\n";
        if (l.method == linking::Method::Haebara || l.method == linking::Method::StockingLord) {
            const linking::Criterion& c = l.criterion;
            out << "criterion: " << c.points << " points from " << c.lo << " to " << c.hi
                << ", " << (c.normal_weights ? "normal" : "equal") << " weights"
                << (c.symmetric ? ", symmetric" : "") << "\n";
        }
        if (l.purify.enabled) {
            const linking::FlagStatistic s = linking::purification_statistic(
                l, job.run.model, job.run.VARCOV);
            out << "purification: up to " << l.purify.max_rounds << " rounds, flagging by "
                << linking::statistic_word(s);
            if (s == linking::FlagStatistic::Cua || s == linking::FlagStatistic::Eua)
                out << " above " << *l.purify.threshold << "\n";
            else
                out << " with adjusted p below " << l.purify.alpha << "\n";
        }
    }
    out << "adjustment of p-values: " << linking::adjustment_word(l.adjust) << "\n";
}

// What `check` says the run would do.
void describe(const job::Job& job, const GroupsReading& reading, const std::vector<int>& anchors,
              std::ostream& out) {
    out << "job: " << job.path << "\n";
    out << "title: " << job.title << "\n";
    out << "model: " << model_words(job.run.model)
        << ", D = " << shortest_text(job.run.D)
        << (job.run.VARCOV ? ", with variance-covariance matrices" : ", without matrices") << "\n";
    out << "items: " << reading.groups.items()
        << (reading.by_label ? ", matched by label" : ", matched by position") << "\n";
    describe_file(out, "reference (group 1): ", job.reference);
    describe_file(out, "focal (group 2, put on the reference scale): ", job.focal);
    describe_linking(job, reading.groups, anchors, out);
    out << "interval: " << shortest_text(job.run.THETA1) << " to " << shortest_text(job.run.THETA2)
        << "\n";
    const std::vector<Output> outputs = outputs_of(job);
    if (outputs.empty()) out << "outputs: none (the run would compute and write nothing)\n";
    for (const Output& o : outputs) out << o.key << ": " << o.target << "\n";
    out << "nothing was computed or written\n";
}

// A progress line on a terminal once the run has taken more than a second.
class ProgressLine {
public:
    explicit ProgressLine(std::ostream& err)
        : err_(err), shown_(&err == &std::cerr && ::isatty(STDERR_FILENO) == 1),
          start_(std::chrono::steady_clock::now()) {}
    ~ProgressLine() {
        if (written_) err_ << "\n";
    }
    void operator()(std::size_t done, std::size_t total) {
        if (!shown_ || std::chrono::steady_clock::now() - start_ < std::chrono::seconds(1))
            return;
        err_ << "\rtorvex: computed " << done << " of " << total << " items" << std::flush;
        written_ = true;
    }

private:
    std::ostream& err_;
    bool shown_;
    bool written_ = false;
    std::chrono::steady_clock::time_point start_;
};

bool write_stream_output(const std::string& path, const outcome::Outcome& o, OutputKind kind,
                         std::string& reason) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (kind == OutputKind::Csv)
        csv::write_csv(o, file);
    else if (kind == OutputKind::Html)
        html::write_page(o, file);
    else
        json::write_json(o, file);
    file.close();
    if (!file) {
        reason = "writing \"" + path + "\" failed";
        return false;
    }
    return true;
}

// Writes every output to its temporary file, then renames them all into
// place; on any failure none is renamed.  The CSV, JSON and HTML outputs are
// written side by side; the report, by the dialogue's writer and its record
// facility, on this thread.  A failure is told for the first output in
// order that failed.
int write_outputs(const job::Job& job, const outcome::Outcome& o, const ReportWriter& report,
                  std::ostream& err) {
    const std::vector<Output> outputs = outputs_of(job);
    auto refuse_output = [&](const Output& output, const std::string& reason) {
        err << "torvex: " << output.key << " \"" << output.target
            << "\" cannot be written: " << reason << "\n"
            << "torvex: no output was written or changed\n";
        return EXIT_OUTPUT_FAILED;
    };
    PendingOutputs pending;
    struct Attempt {
        std::string temporary;
        std::string reason;
        bool written = false;
    };
    std::vector<Attempt> attempts(outputs.size());
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const std::optional<std::string> temporary = pending.add(outputs[i].target, attempts[i].reason);
        if (!temporary) return refuse_output(outputs[i], attempts[i].reason);
        attempts[i].temporary = *temporary;
    }
    std::vector<std::thread> writers;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        if (outputs[i].kind == OutputKind::Report) continue;
        writers.emplace_back([&, i] {
            Attempt& a = attempts[i];
            a.written = write_stream_output(a.temporary, o, outputs[i].kind, a.reason);
        });
    }
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        if (outputs[i].kind != OutputKind::Report) continue;
        Attempt& a = attempts[i];
        a.written = report.write(o, report_header(job), a.temporary, a.reason);
    }
    for (std::thread& writer : writers) writer.join();
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        if (!attempts[i].written) return refuse_output(outputs[i], attempts[i].reason);
    }
    std::string reason;
    if (!pending.commit(reason)) {
        err << "torvex: " << reason << "\n";
        return EXIT_OUTPUT_FAILED;
    }
    return EXIT_DONE;
}

int refuse(const std::vector<Diagnostic>& faults, std::ostream& err) {
    for (const Diagnostic& fault : faults) err << fault.text() << "\n";
    err << "torvex: the job is refused (" << faults.size()
        << (faults.size() == 1 ? " fault" : " faults") << "); nothing was written\n";
    return EXIT_JOB_REFUSED;
}

}  // namespace

int execute(const job::Job& job, const std::vector<Diagnostic>& job_faults, Mode mode,
            const Facilities& facilities, std::ostream& out, std::ostream& err) {
    // The files are read whenever they can be, so that a job's faults and
    // its files' come out together; what needs both groups waits for them.
    std::vector<Diagnostic> faults = job_faults;
    const GroupsReading reading = read_groups(job, facilities.records);
    faults.insert(faults.end(), reading.faults.begin(), reading.faults.end());
    if (job.outputs.report) {
        // Its names and title are checked without the files; its number of
        // items once both are read.
        if (const auto why = report_refusal(report_header(job), reading.groups.items()))
            faults.push_back({job.place_of("outputs.report"), "outputs.report: " + *why});
    }
    RunSettings run = job.run;
    const bool linked = job.linking.method != linking::Method::Given;
    std::vector<int> anchors;
    if (reading.complete && linked) {
        try {
            anchors = checked_anchors(job.linking, run, reading.groups);
        } catch (const linking::Error& error) {
            faults.push_back(job::linking_fault(job, error));
        }
    }
    if (!faults.empty()) return refuse(faults, err);
    if (mode == Mode::Check) {
        describe(job, reading, anchors, out);
        out.flush();
        if (!out) {
            err << "torvex: what the run would do cannot be written to standard output: "
                << std::strerror(errno) << "\n";
            return EXIT_OUTPUT_FAILED;
        }
        return EXIT_DONE;
    }

    outcome::Outcome o;
    o.version = TORVEX_VERSION;
    o.job = job_echo(job);
    o.title = job.title;
    o.alpha = job.linking.purify.alpha;
    o.adjust = job.linking.adjust;
    if (linked) {
        try {
            o.linking = link_run(job.linking, run, reading.groups, anchors, o);
        } catch (const linking::Error& error) {
            return refuse({job::linking_fault(job, error)}, err);
        }
    }
    ProgressLine progress(err);
    compute(run, reading.groups, o, err, std::ref(progress));
    return write_outputs(job, o, facilities.report, err);
}

}  // namespace torvex::batch
