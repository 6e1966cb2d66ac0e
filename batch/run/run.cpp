/*
 * Takes one batch job from its settings to its exit status. `execute` collects the faults of the
 * job, its input files, its abilities and its anchors before it refuses, so that one run tells
 * them together; a job without faults is then either described (check) or calibrated where groups
 * come as responses, computed into one outcome and written. `outputs_of` gives both modes the same
 * list of targets, so check tests and names what a run would write. Writing has two stages: files
 * are completed under temporary names, and a single commit renames them once each has succeeded.
 * Jobs of several focal groups go to `execute_groups`, and `write_stream_outputs` offers the same
 * two stages to a caller with its own writer.
 */
#include "run/run.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstring>
#include <functional>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <thread>

#include <sys/mman.h>
#include <unistd.h>

#include "common/quoted.hpp"
#include "run/commit.hpp"
#include "run/calibrate_groups.hpp"
#include "run/calibration_line.hpp"
#include "run/concurrent.hpp"
#include "run/compute.hpp"
#include "run/report_refusal.hpp"
#include "run/link.hpp"
#include "run/outcome_of.hpp"
#include "run/paths.hpp"
#include "run/pdf.hpp"
#include "run/read_groups.hpp"
#include "run/groups_run.hpp"
#include "run/replicate.hpp"
#include "run/summary.hpp"
#include "tables/abilities.hpp"
#include "csv/write_csv.hpp"
#include "html/page.hpp"
#include "job/bounds.hpp"
#include "job/linking_faults.hpp"
#include "json/write_json.hpp"
#include "linking/error.hpp"
#include "linking/check_settings.hpp"
#include "numeric/shortest.hpp"

namespace torvex::batch {
namespace {

// One file to be written. Several outputs can share a key: the joint tests' CSV carries the CSV's
// key and the calibration files all carry "outputs.calibration", so messages give the target next
// to the key. The key is not owned and must outlive the list.
struct Output {
    OutputKind kind;
    const char* key;     // "outputs.report", ...
    std::string target;  // the path written (read_job resolved it)
    int group = 0;       // a calibration file's group: 0 reference, 1 focal
};

// The job's outputs, in the order of job::OUTPUT_KEYS; a job of several
// focal groups writes the joint tests' CSV after its CSV.
std::vector<Output> outputs_of(const job::Job& job) {
    // Paired with job::OUTPUT_KEYS by index. The assertion below compares the lengths alone, so a
    // change of order on one side must be made on the other too, or a path would be written in
    // another output's form.
    constexpr OutputKind KINDS[] = {OutputKind::Report, OutputKind::Csv, OutputKind::Json,
                                    OutputKind::Html, OutputKind::Pdf};
    static_assert(std::size(KINDS) == std::size(job::OUTPUT_KEYS));
    std::vector<Output> list;
    for (std::size_t i = 0; i < std::size(job::OUTPUT_KEYS); ++i) {
        // `path` is a pointer to a member of the job's outputs, and that member is optional:
        // `job.outputs.*path` tests whether the job asks for the output, and the further `*` takes
        // its text.
        const auto& [key, path] = job::OUTPUT_KEYS[i];
        if (job.outputs.*path) list.push_back({KINDS[i], key, *(job.outputs.*path)});
        if (KINDS[i] == OutputKind::Csv && job.outputs.*path && !job.focals.empty())
            list.push_back({OutputKind::JointCsv, key, joint_csv_path(*(job.outputs.*path))});
    }
    // These come last and carry their group, which later picks the entry of `Calibrations::groups`
    // they are written from.
    for (const job::CalibrationFile& file : job::calibration_files(job))
        list.push_back({file.covariance ? OutputKind::CalibrationCovariance
                                        : OutputKind::CalibrationParameters,
                        "outputs.calibration", file.path, file.group});
    return list;
}

using job::form_word;

// The format line of the report header: the record format, or the form of
// a table.
std::string shown_format(const job::GroupFile& file) {
    return file.form == job::FileForm::Record ? file.format : form_word(file.form);
}

// `report_refusal` is asked about this same header that the writer receives, so the texts that are
// checked are the texts that are written. The file names are the groups' `written` texts, while
// `describe_file` shows their `path`.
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

// A calibrated group is recognised before its form is looked at, so its file is described as
// responses in whichever form it has. For a record file a negative skip is shown as 0: a skip of
// -1 reads "0 records skipped". `which` brings its own colon and space.
void describe_file(std::ostream& out, const char* which, const job::GroupFile& file) {
    out << which << escaped(file.path) << " (";
    if (file.calibrated())
        out << "responses, " << form_word(file.form) << ", " << file.skip
            << " lines before the header";
    else if (file.form == job::FileForm::Record)
        out << "record format " << file.format << ", " << std::max(file.skip, 0)
            << " records skipped";
    else
        out << form_word(file.form) << ", " << file.skip << " lines before the header";
    out << ")\n";
}

// Item numbers start at 1 and labels at 0: item 3 reads labels[2], and is shown as "3" when that
// label is empty. `labels` must therefore have an entry for every item, labelled or not.
std::string item_words(const Groups& groups, int item) {
    const std::string& label = groups.labels[static_cast<std::size_t>(item - 1)];
    return label.empty() ? std::to_string(item) : label;
}

// The outputs' flags: the level of their adjusted p-values.
std::string flag_words(const linking::Settings& l) {
    return "flags of the outputs: adjusted p below " + shortest_text(l.alpha);
}

// What linking would do: the method, the anchors, purification and the
// adjustment of p-values.
void describe_linking(const job::Job& job, const Groups& groups, const std::vector<int>& anchors,
                      std::ostream& out) {
    const linking::Settings& l = job.linking;
    // Given constants are shown as they are; anchors, standard errors, criterion and purification
    // belong to linking alone, so they stay in the other branch. The adjustment and the flags'
    // level are printed for both.
    if (l.method == linking::Method::Given) {
        out << "equating: A = " << shortest_text(job.run.equating.A) << ", K = " << shortest_text(job.run.equating.K)
            << "\n";
    } else {
        out << "equating: A and K linked by " << linking::method_word(l.method) << " from "
            << anchors.size() << (anchors.size() == 1 ? " anchor" : " anchors");
        // Decided by the counts: 20 anchors of 20 items print "(all items)", while 3 of 20 are
        // listed by label or number.
        if (anchors.size() == groups.items()) {
            out << " (all items)";
        } else {
            out << ":";
            for (int item : anchors) out << " " << item_words(groups, item);
        }
        out << "\n";
        if (job.given_constants_unused) out << unused_constants(job) << "\n";
        // Where the standard errors of A and K, and with them the
        // linking-aware tests, will come from.
        out << "standard errors of A and K: ";
        // The full matrices are named only when both groups have one; with a single group's matrix
        // the line tells of the items' own blocks. A run without matrices is told first, whatever
        // covariances were read.
        if (!job.run.has_matrices)
            out << "none without matrices (model.matrices = false)\n";
        else if (groups.reference_covariance && groups.focal_covariance)
            out << "delta method, from the groups' covariance "
                << (job.reference.calibrated() || job.focal.calibrated() ? "matrices" : "files")
                << "\n";
        else
            out << "delta method, from each item's own block (no covariance between items)\n";
        // Only these two methods minimise a criterion over ability points, so the others print no
        // such line.
        if (l.method == linking::Method::Haebara || l.method == linking::Method::StockingLord) {
            const linking::Criterion& c = l.criterion;
            if (c.rule == linking::Rule::GaussHermite)
                out << "criterion: " << c.points << " Gauss-Hermite points for a standard "
                                                    "normal ability";
            else
                out << "criterion: " << c.points << " points from " << c.lo << " to " << c.hi
                    << ", " << (c.normal_weights ? "normal" : "equal") << " weights";
            out << (c.symmetric ? ", symmetric" : "") << "\n";
        }
        if (l.purify.enabled) {
            // The statistic is resolved from the settings together with the model and the presence
            // of matrices, so the line names the one that would really flag, not merely the one
            // asked for.
            const linking::FlagStatistic s = linking::purification_statistic(
                l, job.run.model, job.run.has_matrices);
            out << "purification: up to " << l.purify.max_rounds << " rounds, flagging by "
                << linking::statistic_word(s);
            // These two flag by size against a threshold, which is dereferenced here and so must
            // be set whenever the statistic resolves to either. The others flag by a p-value, with
            // the purification's own alpha and adjustment, separate from those of the outputs
            // printed below.
            if (s == linking::FlagStatistic::Cua || s == linking::FlagStatistic::Eua)
                out << " above " << *l.purify.threshold << "\n";
            else if (l.purify.adjust == linking::Adjustment::None)
                out << " with p below " << shortest_text(l.purify.alpha) << " (unadjusted)\n";
            else
                out << " with adjusted p below " << shortest_text(l.purify.alpha)
                    << " (adjustment " << linking::adjustment_word(l.purify.adjust) << ")\n";
        }
    }
    out << "adjustment of p-values: " << linking::adjustment_word(l.adjust) << "\n";
    out << flag_words(l) << "\n";
}

// What `check` says of the groups it would calibrate.
void describe_calibrations(const job::Job& job, const Calibrations& c, std::ostream& out) {
    // Prints one line for each group given by responses, then one line of the settings they share.
    // It reads only the data and the item specifications, since check estimates nothing.
    const job::CalibrationJob& s = job.calibration;
    for (int g = 0; g < 2; ++g) {
        const CalibratedGroup& group = c.groups[g];
        if (!group.given) continue;
        out << "calibration: the " << (g == 0 ? "reference" : "focal") << " group from "
            << escaped((g == 0 ? job.reference : job.focal).path) << ", "
            << shortest_text(group.data.persons()) << " persons in " << group.data.rows()
            << (group.data.counts ? " patterns" : " rows") << ", " << group.data.items.size()
            << " items";
        // Items scored 0..m: how many of each model.
        if (!group.specs.empty()) {
            // Counted by the model's enumerator but printed in the order of ITEM_MODELS, leaving
            // out models without an item: 18 items of one model and 2 of another give two entries,
            // wherever those items stand in the file.
            int count[ITEM_MODEL_COUNT] = {};
            for (const calibration::ItemSpec& spec : group.specs) ++count[static_cast<int>(spec.model)];
            out << " (";
            bool first = true;
            for (const ItemModelInfo& info : ITEM_MODELS) {
                if (count[static_cast<int>(info.model)] == 0) continue;
                out << (first ? "" : ", ") << count[static_cast<int>(info.model)] << " " << info.words[0];
                first = false;
            }
            out << ")";
        }
        if (group.data.empty_rows > 0)
            out << ", " << group.data.empty_rows << " rows without a response left out";
        out << "\n";
    }
    // The covariance setting matters only when the run has matrices; without them the line says
    // "none" whatever the job chose.
    out << "calibration: marginal maximum likelihood, " << model_words(job.run.model) << ", "
        << s.points << " Gauss-Hermite points, at most " << s.max_cycles << " cycles, covariance "
        << (job.run.has_matrices ? (s.covariance == job::CalibrationCovariance::CrossProduct
                                        ? "cross-product"
                                        : "observed information")
                                 : "none");
    // The anchors here are those the job names itself, not the resolved list `describe_linking`
    // receives: an empty list means that each item is tested with the others as anchors.
    if (job.concurrent) {
        out << ", both groups in one model (concurrent)";
        if (job.linking.anchors.empty()) out << ", every item's likelihood-ratio test with the "
                                                "other items as anchors";
        else out << ", the likelihood-ratio test of every item with the " << job.linking.anchors.size()
                 << " named anchors constrained";
        if (job.linking.purify.enabled)
            out << ", purified by its flags (up to " << job.linking.purify.max_rounds << " rounds)";
    }
    // A prior on c is mentioned only for a model that estimates c, even when the setting is on.
    if (model_info(job.run.model).free_c && s.prior_c)
        out << ", prior Beta(" << shortest_text(s.prior_c_alpha) << ", "
            << shortest_text(s.prior_c_beta) << ") on c";
    if (s.prior_log_a.enabled)
        out << ", prior N(" << shortest_text(s.prior_log_a.mean) << ", "
            << shortest_text(s.prior_log_a.sd) << ") on log a";
    if (s.prior_b.enabled)
        out << ", prior N(" << shortest_text(s.prior_b.mean) << ", " << shortest_text(s.prior_b.sd)
            << ") on b";
    out << "\n";
}

// What `check` says the run would do.
void describe(const job::Job& job, const GroupsReading& reading, const std::vector<int>& anchors,
              const tables::AbilitiesReading& estimates, const Calibrations* calibrations,
              std::ostream& out) {
    // Called only after every fault check has passed, so both groups are matched and `anchors`
    // holds valid item numbers. `calibrations` is null when neither group is given by responses.
    out << "job: " << escaped(job.path) << "\n";
    out << "title: " << job.title << "\n";
    out << model_line(job.run) << "\n";
    out << items_line(reading) << "\n";
    if (!reading.reference_only.empty() || !reading.focal_only.empty())
        out << left_out_line(reading) << "\n";
    if (job.zero_covariances) out << "covariances: taken as zero (model.covariances)\n";
    // Walks over addresses rather than copies, so that comparing the pointer tells which group a
    // file belongs to.
    for (const job::GroupFile* file : {&job.reference, &job.focal})
        if (!file->covariance.empty())
            out << "covariances: " << (file == &job.reference ? "reference" : "focal")
                << " items' blocks from " << escaped(file->covariance) << "\n";
    if (calibrations) describe_calibrations(job, *calibrations, out);
    describe_file(out, "reference (group 1): ", job.reference);
    describe_file(out, "focal (group 2, put on the reference scale): ", job.focal);
    describe_linking(job, reading.groups, anchors, out);
    out << "interval: " << shortest_text(job.run.theta_low) << " to " << shortest_text(job.run.theta_high)
        << "\n";
    out << ability_line(job.abilities, estimates.theta.size(), estimates.missing) << "\n";
    if (job.replication) {
        out << replication_line(*job.replication) << "\n";
        // Built only to word the line: entry 0 is the reference, 1 the focal group, and a group
        // without a covariance matrix keeps the value-initialised entry.
        replication::Drawing drawing{};
        if (reading.groups.reference_covariance)
            drawing[0].covariance = replication::DrawCovariance::Full;
        if (reading.groups.focal_covariance)
            drawing[1].covariance = replication::DrawCovariance::Full;
        out << drawing_line(drawing, false) << "\n";
    }
    out << threads_line() << "\n";
    const std::vector<Output> outputs = outputs_of(job);
    if (outputs.empty()) out << "outputs: none (the run would compute and write nothing)\n";
    for (const Output& o : outputs) out << o.key << ": " << escaped(o.target) << "\n";
    out << "nothing was computed or written\n";
}

// A progress line on a terminal once the run has taken more than a second.
class ProgressLine {
public:
    // Shown only when the stream is std::cerr itself and standard error is a terminal; with any
    // other stream, or with standard error sent to a file, the object prints nothing.
    explicit ProgressLine(std::ostream& err)
        : err_(err), shown_(&err == &std::cerr && ::isatty(STDERR_FILENO) == 1),
          start_(std::chrono::steady_clock::now()) {}
    // The progress text ends without a newline, so the next message would continue on its line.
    // The destructor closes it, also when the computation leaves by an exception, and adds nothing
    // if no progress was shown.
    ~ProgressLine() {
        if (written_) err_ << "\n";
    }
    // The carriage return puts each count over the one before. During the first second calls
    // return at once, so a short run leaves no trace on the terminal.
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

// Writes a CSV, JSON or HTML output into the file at `path`, or to
// standard output for "-"; `shown` is the file as a failure names it (the
// temporary file's own name, not the descriptor it is written through).
bool write_stream_output(const std::string& path, const std::string& shown,
                         const std::function<void(std::ostream&)>& body, std::string& reason) {
    // Cleared so that a failure which sets no errno is not explained by an older, unrelated one.
    errno = 0;
    std::ofstream file;
    // A failed opening does not return here: the stream is then in a failed state, `note` keeps
    // the reason, and what `body` writes is discarded.
    if (path != "-") file.open(path, std::ios::binary | std::ios::trunc);
    std::ostream& out = path == "-" ? std::cout : file;
    int error = 0;
    // The first failure's errno, before later calls can change it.
    auto note = [&] {
        // Only the first failure is kept: once `error` is set, later calls leave it alone.
        if (!out && error == 0) error = errno;
    };
    note();
    body(out);
    note();
    // Buffered text may reach the disk only here, so a full disk can first show at this step and
    // the state is noted once more afterwards. Standard output is flushed but left open for the
    // process.
    if (path == "-") out.flush(); else file.close();
    note();
    if (!out) {
        reason = (path == "-" ? std::string("writing to standard output failed")
                              : "writing \"" + shown + "\" failed") +
                 (error != 0 ? std::string(": ") + std::strerror(error) : std::string());
        return false;
    }
    return true;
}

// The report on standard output: the dialogue's writer writes files by
// name, so it writes into a file in memory, which is then copied out.
bool write_report_to_stdout(const outcome::Outcome& o, const ReportHeader& header,
                            const ReportWriter& report, std::string& reason) {
    // The descriptor stays open until the copy is done, since the file has no name on disk and
    // disappears with its last reference.
    const int memory = ::memfd_create("torvex-report", MFD_CLOEXEC);
    if (memory < 0) {
        reason = std::string("cannot hold the report in memory: ") + std::strerror(errno);
        return false;
    }
    // The writer opens the memory file by its path under /proc/self/fd, so it needs no way of its
    // own to write to a descriptor. On failure `written` is false, `reason` is the writer's, and
    // both loops below are skipped.
    bool written = report.write(o, header, "/proc/self/fd/" + std::to_string(memory), reason);
    // The copy goes to the descriptor, past the stream's buffer; text still held in std::cout
    // would otherwise come out after the report.
    std::cout.flush();
    char buffer[1 << 16];
    ssize_t got = written ? ::pread(memory, buffer, sizeof buffer, 0) : 0;
    // Reads at explicit offsets, so the position of the descriptor does not matter. A report of
    // 100000 bytes is read as 65536, then 34464, then 0 bytes, which ends the loop; `at` is
    // advanced before the next read uses it.
    for (off_t at = 0; written && got > 0; got = ::pread(memory, buffer, sizeof buffer, at)) {
        at += got;
        // A pipe or terminal may take only part of a block, so writing resumes at `put` until the
        // whole block is out. An interrupted call is repeated; any other result that is not
        // positive clears `written`, which ends both loops.
        for (ssize_t put = 0; written && put < got;) {
            const ssize_t n = ::write(STDOUT_FILENO, buffer + put, static_cast<std::size_t>(got - put));
            if (n < 0 && errno == EINTR) continue;
            written = n > 0;
            if (!written) reason = std::string("writing to standard output failed: ") + std::strerror(errno);
            put += n > 0 ? n : 0;
        }
    }
    ::close(memory);
    return written;
}

// Writes every output, then puts them in place: the CSV, JSON and HTML
// files side by side into their temporary files, the report (by the
// dialogue's writer and its record facility) on this thread; then the
// outputs written directly (standard output, devices, FIFOs), which cannot
// be taken back and so come only once every file is ready; then the files
// are renamed into place together.  On any failure no file is replaced.
// The folders of the files are locked from before the first temporary
// file to after the last rename.  A failure is told for the first output
// in order that failed.
int write_outputs(const std::vector<Output>& outputs,
                  const std::function<void(const Output&, std::ostream&)>& writer,
                  const std::function<bool(const std::string& path, std::string& reason)>& report,
                  std::ostream& err) {
    // Every use stands before `commit`, so no file has been renamed when this message is printed.
    // It returns the exit status so that callers can return it directly.
    auto refuse_output = [&](const Output& output, const std::string& reason) {
        err << "torvex: " << output.key << " \"" << output.target
            << "\" cannot be written: " << reason << "\n"
            << "torvex: no output file was written or changed\n";
        return EXIT_OUTPUT_FAILED;
    };
    // The state of one output, at the same index as in `outputs`. Threads leave their result here
    // instead of printing it, which keeps messages in the order of the outputs and `err` on one
    // thread.
    struct Attempt {
        Target target;
        std::string path;  // the file written: the temporary file, or the target itself
        std::string shown;  // that file as messages name it
        std::string reason;
        bool written = false;
    };
    // Sized once and not resized afterwards: the writing threads hold references to its elements,
    // and each touches only its own.
    std::vector<Attempt> attempts(outputs.size());
    std::vector<Target> targets;
    // All targets are resolved before anything is locked or created, so a bad path in the last
    // output is refused before the first temporary file exists.
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const std::optional<Target> target = resolve_target(outputs[i].target, attempts[i].reason);
        if (!target) return refuse_output(outputs[i], attempts[i].reason);
        attempts[i].target = *target;
        targets.push_back(*target);
    }
    PendingOutputs pending;
    std::string reason;
    if (!pending.lock(targets, err, reason)) {
        err << "torvex: " << reason << "\n";
        return EXIT_OUTPUT_FAILED;
    }
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        Attempt& a = attempts[i];
        // Standard output, devices and FIFOs cannot be replaced by a rename, so they get no
        // temporary file and are written under their own path.
        if (a.target.direct) {
            a.path = a.shown = a.target.path;
            continue;
        }
        const std::optional<std::string> temporary = pending.add(a.target.path, a.reason);
        if (!temporary) return refuse_output(outputs[i], a.reason);
        // `path` is what is opened for writing and `shown` is what messages name; the two differ
        // for temporary files.
        a.path = pending.handle(*temporary);
        a.shown = *temporary;
    }
    // Runs on a worker thread for most files and on this thread for the report and the direct
    // outputs. `writer` may thus be called for several outputs at once and must only read what
    // they share.
    auto write = [&](std::size_t i) {
        Attempt& a = attempts[i];
        if (outputs[i].kind == OutputKind::Pdf) {
            // A PDF is made from the HTML page: the copy's kind is changed so that `writer`
            // produces the page, and writers never receive the PDF kind themselves.
            Output page = outputs[i];
            page.kind = OutputKind::Html;
            a.written = write_pdf(a.path, a.shown,
                                  [&](std::ostream& out) { writer(page, out); }, a.reason);
        } else if (outputs[i].kind != OutputKind::Report)
            a.written = write_stream_output(
                a.path, a.shown, [&](std::ostream& out) { writer(outputs[i], out); }, a.reason);
        else
            a.written = report(a.path, a.reason);
    };
    std::vector<std::thread> writers;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        if (outputs[i].kind != OutputKind::Report && !attempts[i].target.direct)
            writers.emplace_back(write, i);
    }
    // The report is written here while the threads work on the other files.
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        if (outputs[i].kind == OutputKind::Report && !attempts[i].target.direct) write(i);
    }
    // Results may be read only after this. No return may be placed between starting the threads
    // and joining them: destroying a thread that is still joinable terminates the process.
    for (std::thread& writer : writers) writer.join();
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        if (!attempts[i].target.direct && !attempts[i].written)
            return refuse_output(outputs[i], attempts[i].reason);
    }
    // One after another in the order of the list, so two outputs on standard output do not mix. A
    // failure returns before the commit and leaves the files in place as they were.
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        if (!attempts[i].target.direct) continue;
        write(i);
        if (!attempts[i].written) return refuse_output(outputs[i], attempts[i].reason);
    }
    if (!pending.commit(reason)) {
        err << "torvex: " << reason << "\n"
            << "torvex: no output file was written or changed\n";
        return EXIT_OUTPUT_FAILED;
    }
    return EXIT_DONE;
}

// The job's outputs less the calibration's files, which come from the
// calibrations alone.
std::vector<Output> outputs_without_calibrations(const job::Job& job) {
    std::vector<Output> outputs = outputs_of(job);
    std::erase_if(outputs, [](const Output& out) {
        return out.kind == OutputKind::CalibrationParameters ||
               out.kind == OutputKind::CalibrationCovariance;
    });
    return outputs;
}

// The two-group outcome's writers, and the calibration's files when the
// groups were calibrated.
int write_outputs(const job::Job& job, const outcome::Outcome& o, const ReportWriter& report,
                  std::ostream& err, const Calibrations* calibrations) {
    // Serves as the `writer` of the general function. The last branch takes every kind not named
    // above it, so a new kind needs a branch of its own or it is written as JSON.
    const auto writer = [&](const Output& output, std::ostream& out) {
        if (output.kind == OutputKind::CalibrationParameters)
            write_parameter_table(calibrations->groups[output.group], o.run.model, out);
        else if (output.kind == OutputKind::CalibrationCovariance)
            write_covariance_table(calibrations->groups[output.group], out);
        else if (output.kind == OutputKind::Csv)
            csv::write_csv(o, out);
        else if (output.kind == OutputKind::Html)
            html::write_page(o, out);
        else
            json::write_json(o, out);
    };
    // Without calibrations their files are left off the list, which is what allows the writer to
    // dereference `calibrations` for those two kinds.
    return write_outputs(calibrations ? outputs_of(job) : outputs_without_calibrations(job),
                         writer, [&](const std::string& path, std::string& reason) {
        return path == "-" ? write_report_to_stdout(o, report_header(job), report, reason)
                           : report.write(o, report_header(job), path, reason);
    }, err);
}

}  // namespace

// Passes the writer the kind alone, not the target; a PDF arrives as the HTML kind. The report
// callback always fails, so a job that still asks for a report is refused with this reason and no
// file is replaced.
int write_stream_outputs(const job::Job& job, const StreamWriter& writer, std::ostream& err) {
    return write_outputs(outputs_without_calibrations(job),
                         [&](const Output& output, std::ostream& out) { writer(output.kind, out); },
                         [](const std::string&, std::string& reason) {
        reason = "a run of several focal groups writes no report";
        return false;
    }, err);
}

// Inserts "_joint" before the suffix of the file name: "out/run.csv" gives "out/run_joint.csv". A
// dot in a folder is no suffix, so "out.d/run" gives "out.d/run_joint", and neither is one that
// opens the name after a slash: "out/.csv" gives "out/.csv_joint".
std::string joint_csv_path(const std::string& csv) {
    const std::size_t slash = csv.rfind('/');
    const std::size_t dot = csv.rfind('.');
    const bool suffix = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    return suffix ? csv.substr(0, dot) + "_joint" + csv.substr(dot) : csv + "_joint";
}

// Prints every fault in the order given, then one closing line chosen by the same status that is
// returned, so the text and the exit status agree.
int refuse(const std::vector<Diagnostic>& faults, std::ostream& err) {
    for (const Diagnostic& fault : faults) err << fault.text() << "\n";
    const int status = refusal_status(faults);
    if (status == EXIT_RESOURCES)
        err << "torvex: the run ran out of memory reading its inputs; nothing was written\n";
    else if (status == EXIT_JOB_REFUSED)
        err << "torvex: the job is refused (" << faults.size()
            << (faults.size() == 1 ? " fault" : " faults") << "); nothing was written\n";
    else
        err << "torvex: nothing was written\n";
    return status;
}

// One status for a list of mixed faults. Exhausted resources win over everything; otherwise an
// internal fault wins over an output fault, because the loop's later kind overwrites the earlier,
// and either wins over refusal of the job. A settings fault together with an output fault thus
// gives the output's status.
int refusal_status(const std::vector<Diagnostic>& faults) {
    if (std::any_of(faults.begin(), faults.end(), [](const Diagnostic& d) { return d.resources; }))
        return EXIT_RESOURCES;
    int status = EXIT_JOB_REFUSED;
    for (const FaultKind kind : {FaultKind::Output, FaultKind::Internal}) {
        if (std::any_of(faults.begin(), faults.end(),
                        [kind](const Diagnostic& d) { return d.kind == kind; }))
            status = exit_status(kind);
    }
    return status;
}

// Turns the report's refusal into a fault placed at the job's own entry, so that it is listed with
// the others before anything is computed.
std::optional<Diagnostic> report_fault(const job::Job& job, std::size_t items) {
    if (!job.outputs.report) return std::nullopt;
    // Its names and title are checked without the files; its number of
    // items once both are read.
    const std::optional<std::string> why = report_refusal(report_header(job), items);
    if (!why) return std::nullopt;
    return Diagnostic{FaultKind::Settings, job.place_of("outputs.report"), "outputs.report: " + *why};
}

// For callers that arrive with a finished outcome: the report's limits are tested against the
// outcome's own number of items before any file is begun. `execute` asks the same through
// `report_fault` ahead of computing and calls `write_outputs` directly.
int write_job_outputs(const job::Job& job, const outcome::Outcome& o, const ReportWriter& report,
                      std::ostream& err, const Calibrations* calibrations) {
    if (job.outputs.report) {
        if (const auto why = report_refusal(report_header(job), o.status.size())) {
            err << job.place_of("outputs.report").text() << ": outputs.report: " << *why << "\n"
                << "torvex: no output file was written or changed\n";
            return EXIT_OUTPUT_FAILED;
        }
    }
    return write_outputs(job, o, report, err, calibrations);
}

int execute(const job::Job& job, const std::vector<Diagnostic>& job_faults, Mode mode,
            const Facilities& facilities, std::ostream& out, std::ostream& err, bool quiet) {
    if (!job.focals.empty() || !job.group_column.empty())
        return execute_groups(job, job_faults, mode, facilities, out, err, quiet);
    // The files are read whenever they can be, so that a job's faults and
    // its files' come out together; what needs both groups waits for them.
    std::vector<Diagnostic> faults = job_faults;
    // Groups given by responses are read, and calibrated by a run whose job
    // has no fault; `check` reads and checks them only.
    std::optional<Calibrations> calibrations;
    // Whether `calibrations` holds a value decides the later steps: how the groups are read,
    // whether a calibration runs, and whether its files are written.
    if (job.reference.calibrated() || job.focal.calibrated()) {
        calibrations = read_calibrations(job);
        faults.insert(faults.end(), calibrations->faults.begin(), calibrations->faults.end());
    }
    GroupsReading reading =
        calibrations ? read_calibrated_groups(job, facilities.records, *calibrations)
                     : read_groups(job, facilities.records);
    faults.insert(faults.end(), reading.faults.begin(), reading.faults.end());
    // The focal examinees' ability estimates of the DFIT indices.
    const tables::AbilitiesReading estimates = job_abilities(job, faults);
    if (auto fault = report_fault(job, reading.groups.items())) faults.push_back(std::move(*fault));
    if (auto fault = pdf_fault(job)) faults.push_back(std::move(*fault));
    constant_faults(job, reading, faults);
    std::vector<int> anchors = job_anchors(job, reading, faults);
    // The one gate for all faults so far. Below it the groups are read and matched and the anchors
    // are usable; nothing has been estimated or written yet.
    if (!faults.empty()) return refuse(faults, err);
    if (mode == Mode::Check) {
        // What the run checks of its outputs before it writes them.
        for (const Output& output : outputs_of(job)) {
            // Stops at the first output that cannot be written, in the order of the list, before
            // any of the description is printed.
            if (const std::optional<std::string> why = output_refusal(output.target)) {
                err << "torvex: " << output.key << " \"" << output.target
                    << "\" cannot be written: " << *why << "\n";
                return EXIT_OUTPUT_FAILED;
            }
        }
        describe(job, reading, anchors, estimates, calibrations ? &*calibrations : nullptr, out);
        // The stream may hold text back, so a failure to write can show only once it is flushed;
        // without this a closed pipe could still end as EXIT_DONE.
        out.flush();
        if (!out) {
            err << "torvex: what the run would do cannot be written to standard output: "
                << std::strerror(errno) << "\n";
            return EXIT_OUTPUT_FAILED;
        }
        return EXIT_DONE;
    }

    // Declared outside the block because it is used twice later: to adapt the job for computing,
    // then to go into the outcome. It stays empty when the calibration yields no such record.
    std::optional<outcome::LikelihoodRatioRecord> likelihood_ratio;
    if (calibrations) {
        // The job passed every check on the calibrated groups' stand-ins:
        // they are calibrated now, and read again from their estimates.
        CalibratedRun calibrated;
        {
            // The inner scope destroys the line before a refusal or any other message goes to
            // `err`.
            CalibrationLine line(err);
            calibrated = calibrate_run(job, reading, *calibrations, std::ref(line));
        }
        if (!calibrated.faults.empty()) return refuse(calibrated.faults, err);
        likelihood_ratio = std::move(calibrated.likelihood_ratio);
        // Replaces the earlier reading, so whatever was derived from it is derived anew: the
        // constants are checked and the anchors resolved against the estimates, with a fresh list
        // of faults.
        reading = read_calibrated_groups(job, facilities.records, *calibrations);
        std::vector<Diagnostic> later = reading.faults;
        constant_faults(job, reading, later);
        anchors = job_anchors(job, reading, later);
        if (!later.empty()) return refuse(later, err);
    }

    if (!reading.reference_only.empty() || !reading.focal_only.empty())
        err << "torvex: " << left_out_line(reading) << "\n";

    // The items' warnings are gathered so that the summary can count them;
    // compute gives them all at its end, so they come out as soon as before.
    std::ostringstream warnings;
    // Outside the try block, since the outcome is needed after it, and optional, since it exists
    // only once `outcome_of` returns.
    std::optional<outcome::Outcome> computed;
    try {
        // Handed on by reference: a copy would keep its own `written_` and its destructor could
        // end the line a second time. It is destroyed at the end of the block, before the warnings
        // are printed.
        ProgressLine progress(err);
        computed = outcome_of(likelihood_ratio ? concurrent_job(job, *likelihood_ratio) : job,
                              reading, estimates, anchors, warnings, std::ref(progress));
        if (calibrations) record_calibrations(job, *calibrations, *computed);
        // Moved only after `concurrent_job` has read it, and before the anchors are marked, so
        // that the outcome already holds the record at that step.
        computed->likelihood_ratio = std::move(likelihood_ratio);
        mark_constrained_anchors(*computed);
    } catch (const linking::Error& error) {
        // A failed linking is told as a fault of the job, like those found before computing. No
        // output has been begun, and the warnings gathered so far are not printed.
        return refuse({job::linking_fault(job, error)}, err);
    }
    const outcome::Outcome& o = *computed;
    const std::string warning_text = warnings.str();
    err << warning_text;
    const int status =
        write_outputs(job, o, facilities.report, err, calibrations ? &*calibrations : nullptr);
    // A failed write has already been told on `err`, so no summary follows it; a quiet run ends
    // here with its outputs written.
    if (status != EXIT_DONE || quiet) return status;
    // An output on standard output keeps it to itself: the summary goes
    // to standard error then.
    const bool stdout_taken = std::any_of(
        std::begin(job::OUTPUT_KEYS), std::end(job::OUTPUT_KEYS),
        [&](const job::OutputKey& k) { return job.outputs.*k.path == std::string("-"); });
    std::ostream& said = stdout_taken ? err : out;
    // Counts warnings by their newlines, so each must be exactly one line. The line about items
    // left out went straight to `err` and is added below: 3 gathered warnings and that line make
    // 4.
    const auto lines = static_cast<std::size_t>(
        std::count(warning_text.begin(), warning_text.end(), '\n'));
    errno = 0;
    write_summary(job, reading, o, lines + (reading.reference_only.empty() &&
                                                    reading.focal_only.empty() ? 0 : 1),
                  said);
    said.flush();
    // The outputs are already in place by now, so the message says so, yet the status still
    // reports that something asked for was not delivered.
    if (!said) {
        const int error = errno;
        err << "torvex: the summary cannot be written to standard "
            << (&said == &err ? "error" : "output")
            << (error != 0 ? std::string(": ") + std::strerror(error) : std::string())
            << "; the outputs were written\n";
        return EXIT_OUTPUT_FAILED;
    }
    return EXIT_DONE;
}

}  // namespace torvex::batch
