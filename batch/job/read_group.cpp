// [reference] and [focal]: a group's parameter file, its form (a record
// format, or a CSV or whitespace table) and the lines before its items.
#include "common/quoted.hpp"
#include "job/sections.hpp"

namespace torvex::job {
namespace {

// The form a format names: a table by its word, else a record format.
FileForm form_of(const std::string& format) {
    for (const FileForm form : {FileForm::Csv, FileForm::Whitespace}) {
        if (plain_word(format) == form_word(form)) return form;
    }
    return FileForm::Record;
}

}  // namespace

void read_group(Values& values, std::string_view group, bool model_known,
                const batch::RecordFiles& records, Job& job, GroupFile& file, bool& record_form) {
    const std::string name(group);
    // A group given by its responses is read on its own; its format,
    // skip and text keys are then read as a table's below.
    const bool by_responses = read_group_responses(values, group, file);
    if (by_responses) {
    } else if (const std::optional<std::string> written = values.text(name + ".file")) {
        file.written = *written;
        file.path = values.resolved(name + ".file", *written);
    } else if (!values.given(name + ".file")) {
        values.missing(name + ".file");
    }

    if (by_responses && !values.given(name + ".format")) {
        file.form = FileForm::Csv;
    } else if (const std::optional<std::string> format = values.text(name + ".format")) {
        file.form = form_of(*format);
        if (file.form == FileForm::Record && by_responses) {
            values.fault(name + ".format",
                         "a response file is a table: give \"csv\" or \"table\", not " +
                             in_quotes(*format));
        } else if (file.form == FileForm::Record) {
            file.format = *format;
            record_form = true;
            // Without a known model the format is checked for one value.
            const int per_item =
                model_known ? values_per_record(job.run.model, job.run.has_matrices) : 1;
            if (const auto error = records.check_format(*format, per_item)) {
                values.fault(name + ".format",
                             in_quotes(*format) + " cannot be used: at column " +
                                 std::to_string(error->column) + " of the format, " +
                                 error->reason +
                                 "; give a record format such as \"(2F10.4)\" for " +
                                 std::to_string(per_item) + (per_item == 1 ? " value" : " values") +
                                 " an item, or \"csv\" or \"table\"");
            }
        }
    } else if (!values.given(name + ".format")) {
        values.missing(name + ".format");
    }

    // A record format's count below 0 skips nothing, as the dialogue's does,
    // and is kept for the report's echo; a table has no such count.
    if (const auto skip = values.count(name + ".skip")) {
        if (*skip < 0 && file.form != FileForm::Record)
            values.fault(name + ".skip", "a table's count of lines before the header must be 0 "
                                         "or more, not " + std::to_string(*skip) +
                                         " (below 0 is for record formats only)");
        else
            file.skip = *skip;
    }

    // The full covariance matrix of a table's items, which gives each
    // item's variances and covariances instead of the table's columns.
    if (const std::optional<std::string> covariance = values.text(name + ".covariance")) {
        if (by_responses) {
            values.fault(name + ".covariance",
                         "a group given by responses has the covariance matrix of its "
                         "calibration: leave the key out");
        } else if (covariance->empty()) {
            values.fault(name + ".covariance", "is empty: give the name of the covariance file");
        } else if (!job.run.has_matrices) {
            values.fault(name + ".covariance",
                         "a covariance file gives variances and covariances, which the run "
                         "reads only with model.matrices = true");
        } else if (file.form == FileForm::Record && values.given(name + ".format")) {
            values.fault(name + ".covariance",
                         "a covariance file goes with a table (format = \"csv\" or "
                         "\"table\"), whose labels name its rows and columns; a record format "
                         "carries the variances itself");
        } else {
            file.covariance_written = *covariance;
            file.covariance = values.resolved(name + ".covariance", *covariance);
        }
    }

    // How a table's text is written: separator, decimal mark, encoding.
    constexpr char DELIMITERS[] = {',', ';', '\t'};
    constexpr char DECIMALS[] = {'.', ','};
    constexpr const char* ENCODINGS[] = {"utf-8", "utf-16", "latin-1"};
    if (const auto d = values.word(name + ".delimiter")) file.delimiter = DELIMITERS[*d];
    if (const auto d = values.word(name + ".decimal")) file.decimal = DECIMALS[*d];
    if (const auto e = values.word(name + ".encoding")) file.encoding = ENCODINGS[*e];
    if (file.decimal == ',' && file.delimiter == ',' && file.form == FileForm::Csv)
        values.fault(name + ".decimal", "a decimal comma needs another field separator: set " +
                                            name + ".delimiter = \";\" as well");
}

}  // namespace torvex::job
