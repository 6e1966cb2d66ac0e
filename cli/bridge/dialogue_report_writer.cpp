/*
 * Turns a batch outcome and its header into the run record and result table that the dialogue's
 * report routines take, then runs one of them under a QuietRun, so that a run-time stop comes back
 * as an exception. The name shown in the report and the file written may differ: a path resolver,
 * installed just for that call, maps one to the other through two file-scope strings. These
 * strings and the resolver outlive a single call's locals, so calls to write must not overlap.
 */
#include "bridge/dialogue_report_writer.hpp"

#include <sstream>

#include "bridge/quiet_run.hpp"
#include "driver/calls.hpp"
#include "recio/recio.hpp"

namespace torvex::bridge {

using batch::ReportHeader;
namespace {

// The report file's name as the header shows it, and the file it is
// written to, while the dialogue's writer opens it.
std::string report_name, report_path;

// Gets only a name, hence the target comes from the strings above; a name that differs from
// report_name is returned unchanged.
std::string resolve_report(const std::string& name) {
    return name == report_name ? report_path : name;
}

// Member pointers pair each outcome column with its table array, so one loop serves them all. Each
// listed column must hold at least n values, as the reads are unchecked.
void copy_results(const outcome::ResultColumns& from, std::size_t n, ResultTable& to) {
    const struct {
        std::vector<float> outcome::ResultColumns::*column;
        ItemArray ResultTable::*table;
    } pairs[] = {{&outcome::ResultColumns::chi_square, &ResultTable::CHI},
                 {&outcome::ResultColumns::chi_square_p, &ResultTable::PCHI},
                 {&outcome::ResultColumns::signed_area, &ResultTable::ESA},
                 {&outcome::ResultColumns::signed_area_variance, &ResultTable::VESA},
                 {&outcome::ResultColumns::signed_area_z, &ResultTable::ZESA},
                 {&outcome::ResultColumns::signed_area_p, &ResultTable::PESA},
                 {&outcome::ResultColumns::unsigned_area, &ResultTable::EUA},
                 {&outcome::ResultColumns::expected_unsigned_area, &ResultTable::EEUA},
                 {&outcome::ResultColumns::unsigned_area_variance, &ResultTable::VEUA},
                 {&outcome::ResultColumns::h_statistic, &ResultTable::H},
                 {&outcome::ResultColumns::h_variance, &ResultTable::VH},
                 {&outcome::ResultColumns::h_z, &ResultTable::ZH},
                 {&outcome::ResultColumns::h_p, &ResultTable::PH},
                 {&outcome::ResultColumns::dialogue_closed_signed_area, &ResultTable::CSA},
                 {&outcome::ResultColumns::dialogue_closed_unsigned_area, &ResultTable::CUA}};
    for (const auto& p : pairs) {
        const std::vector<float>& column = from.*p.column;
        ItemArray& table = to.*p.table;
        // The table counts from 1: with n = 3, column[0] to column[2] go to table(1) to table(3).
        for (std::size_t i = 0; i < n; ++i) table(static_cast<int>(i + 1)) = column[i];
    }
}

}  // namespace

// Returns false, with the collected diagnostics in reason, when the report routine ends the run;
// on success reason is left as it was.
bool DialogueReportWriter::write(const outcome::Outcome& o, const ReportHeader& header,
                                 const std::string& path, std::string& reason) const {
    // This count sets both NITEM and the rows copied, so the two agree.
    const std::size_t n = o.status.size();
    RunSpec run;
    run.TITLE.assign(header.title);
    run.NPAR = model_info(o.run.model).parameters;
    run.FIXC = model_info(o.run.model).fixed_c;
    run.D = o.run.D;
    run.NITEM = static_cast<std::int32_t>(n);
    run.FILE1.assign(header.file1);
    run.NSKIP1 = header.skip1;
    run.FMT1.assign(header.format1);
    run.FILE2.assign(header.file2);
    run.NSKIP2 = header.skip2;
    run.FMT2.assign(header.format2);
    run.A = o.run.equating.A;
    run.K = o.run.equating.K;
    run.THETA1 = o.run.theta_low;
    run.THETA2 = o.run.theta_high;
    run.OUTFIL.assign(header.outfil);
    ResultTable r;
    copy_results(o.results, n, r);

    std::ostringstream diagnostics;
    // Both strings must be set before the routine runs, because the resolver compares whole names.
    report_name = recio::file_name(recio::REPORT_UNIT, run.OUTFIL);
    report_path = path;
    recio::set_path_resolver(resolve_report);
    bool written = true;
    try {
        // Declared inside the try, so the console is restored before the handler runs, while
        // diagnostics, declared outside, can still be read there.
        QuietRun quiet(diagnostics);
        if (o.run.has_matrices)
            calls::allout(run, r);
        else
            calls::allout1(run, r);
    } catch (const RunEnded&) {
        written = false;
        reason = diagnostics.str();
    }
    // Reached after success and after RunEnded alike; left installed, the resolver would send a
    // later opening of the same name to this path.
    recio::set_path_resolver(nullptr);
    return written;
}

}  // namespace torvex::bridge
