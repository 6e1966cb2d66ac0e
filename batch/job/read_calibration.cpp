// A group given by its responses ([reference] or [focal] responses = ...)
// and [calibration]: how such groups are calibrated.
#include <cmath>

#include "common/model.hpp"
#include "common/quoted.hpp"
#include "job/keys.hpp"
#include "job/sections.hpp"

namespace torvex::job {

// Fills `file` from a group's response keys and reports whether the job gives the group by
// responses. The result follows the presence of the responses key alone: a value that is refused
// still returns true, with its fault recorded in `values` and the matching field left as it was.
// Checking goes on after a fault, so one pass can report several. Without the key, each column key
// that is given gets a fault of its own.
bool read_group_responses(Values& values, std::string_view group, GroupFile& file) {
    const std::string name(group);
    const std::string key = name + ".responses";
    constexpr const char* COLUMN_KEYS[] = {"id", "weight", "count", "missing"};
    std::string* const columns[] = {&file.id, &file.weight, &file.count, &file.missing};
    if (!values.given(key)) {
        for (const char* column : COLUMN_KEYS)
            if (values.given(name + "." + column))
                values.fault(name + "." + column,
                             "goes with a response file (" + key + "), which the job does not "
                             "give");
        return false;
    }
    if (values.given(name + ".file"))
        values.fault(key, "give the group's parameter file (" + name + ".file) or its "
                          "responses (" + key + "), not both");
    if (const std::optional<std::string> written = values.text(key)) {
        // An empty name leaves `responses`, `written` and `path` untouched, so nothing is resolved
        // from it.
        if (written->empty()) {
            values.fault(key, "is empty: give the name of the response file");
        } else {
            file.responses_written = *written;
            file.responses = values.resolved(key, *written);
            // The response file stands where the parameter file would: the
            // paths' checks and the messages take it from there.
            file.written = *written;
            file.path = file.responses;
        }
    }
    // COLUMN_KEYS and `columns` are parallel: entry i of one names the key whose text goes into
    // entry i of the other. A key added to one needs its field at the same position in the other.
    for (std::size_t i = 0; i < std::size(COLUMN_KEYS); ++i) {
        const std::string column_key = name + "." + COLUMN_KEYS[i];
        if (const std::optional<std::string> text = values.text(column_key)) {
            if (text->empty())
                values.fault(column_key, "is empty: give the column's header name, or leave the "
                                         "key out");
            else
                *columns[i] = *text;
        }
    }
    if (!file.weight.empty() && !file.count.empty())
        values.fault(name + ".count", "a row has a weight (" + name + ".weight) or a count, not "
                                      "both");
    // Each column name is compared with those named before it, and unset ones are skipped. With id
    // = "x" and weight = "x", the weight finds the id's "x" and gives one fault, placed at the
    // responses key because two keys share the cause.
    std::vector<std::string> named;
    for (std::string* column : {&file.id, &file.weight, &file.count})
        if (!column->empty()) {
            for (const std::string& other : named)
                if (other == *column)
                    values.fault(key, "the column " + in_quotes(*column) +
                                          " is named by two of " + name + ".id, " + name +
                                          ".weight and " + name + ".count");
            named.push_back(*column);
        }
    return true;
}

namespace {

// A pair of numbers whose second is above 0 (a normal prior's sd), or
// both at least 1 (a beta prior's shape).
std::optional<std::pair<double, double>> prior_pair(Values& values, std::string_view key,
                                                    bool beta) {
    const auto pair = values.pair(key);
    if (!pair) return std::nullopt;
    const auto [x, y] = *pair;
    // Comes before the range checks because a NaN would pass the beta test: `x < 1.0` is false for
    // it.
    if (!std::isfinite(x) || !std::isfinite(y)) {
        values.fault(key, "both numbers must be finite");
        return std::nullopt;
    }
    if (beta && (x < 1.0 || y < 1.0)) {
        values.fault(key, "a beta prior's alpha and beta must each be at least 1");
        return std::nullopt;
    }
    // Written as a negated comparison, so zero is refused along with negative values.
    if (!beta && !(y > 0.0)) {
        values.fault(key, "a normal prior's standard deviation (the second number) must be "
                          "above 0");
        return std::nullopt;
    }
    return pair;
}

std::optional<double> tolerance(Values& values, std::string_view key) {
    const std::optional<double> t = values.number(key);
    // The negated form also refuses NaN, for which `*t > 0.0` is false. A refused value comes back
    // as nullopt, just as an absent one does, so the caller keeps the setting it had.
    if (t && !(*t > 0.0 && std::isfinite(*t))) {
        values.fault(key, "must be a finite number above 0");
        return std::nullopt;
    }
    return t;
}

}  // namespace

// Copies each accepted [calibration] value into job.calibration, then checks the section against
// the rest of the job. Those last checks use the groups, job.item_model and job.run.has_matrices,
// so these must be filled in before this is called.
void read_calibration(Values& values, Job& job) {
    CalibrationJob& c = job.calibration;
    if (const auto points = values.count("calibration.points")) c.points = *points;
    if (const auto cycles = values.count("calibration.max_cycles")) c.max_cycles = *cycles;
    if (const auto t = tolerance(values, "calibration.parameter_tolerance"))
        c.parameter_tolerance = *t;
    if (const auto t = tolerance(values, "calibration.loglik_tolerance")) c.loglik_tolerance = *t;
    // The range is half open: 0 is accepted and 1 is refused, as is NaN, which fails both
    // comparisons.
    if (const auto fixed = values.number("calibration.fixed_c")) {
        // Used with model.fixed_c = true only.
        if (!(*fixed >= 0.0 && *fixed < 1.0))
            values.fault("calibration.fixed_c", "a lower asymptote must be at least 0 and below 1");
        else
            c.fixed_c = *fixed;
    }
    if (const auto m = values.count("calibration.categories")) c.categories = *m;
    if (const std::optional<std::string> written = values.text("calibration.models")) {
        if (written->empty()) {
            values.fault("calibration.models", "is empty: give the name of the table of the items' models");
        } else {
            c.models_written = *written;
            c.models = values.resolved("calibration.models", *written);
        }
    }
    // The number returned for the word is cast straight to the enum, so the key's list of words
    // and the enumerators must stay in step.
    if (const auto w = values.word("calibration.covariance"))
        c.covariance = static_cast<CalibrationCovariance>(*w);
    if (const auto on = values.flag("calibration.prior_c.enabled")) c.prior_c = *on;
    if (const auto shape = prior_pair(values, "calibration.prior_c.shape", true)) {
        c.prior_c_alpha = shape->first;
        c.prior_c_beta = shape->second;
    }
    // Both normal priors take the same two keys; the pointers make the loop write into
    // job.calibration itself.
    for (const auto& [table, prior] : {std::pair{"calibration.prior_log_a", &c.prior_log_a},
                                       std::pair{"calibration.prior_b", &c.prior_b}}) {
        if (const auto on = values.flag(std::string(table) + ".enabled")) prior->enabled = *on;
        // Mean and sd are stored whether or not the prior is enabled, so a bad pair is a fault
        // even for a prior that is switched off.
        if (const auto normal = prior_pair(values, std::string(table) + ".normal", false)) {
            prior->mean = normal->first;
            prior->sd = normal->second;
        }
    }

    // `given` also counts a responses key whose value was refused, such as an empty name, so the
    // checks below still run for that job.
    bool calibrated = job.reference.calibrated() || job.focal.calibrated() ||
                      values.given("reference.responses") || values.given("focal.responses");
    // [[focal]] tables, "focal[1]" on.
    for (int k = 1; !calibrated && values.given("focal[" + std::to_string(k) + "]"); ++k)
        calibrated = values.given("focal[" + std::to_string(k) + "].responses");
    // Without a group given by responses the section has nothing to do.
    if (!calibrated) return;
    // Items scored 0..m: the job says how many categories each has.
    if (job.item_model && !c.categories)
        values.fault("model.family",
                     "the items of a group given by responses are scored 0..m under model.family: "
                     "give their number of categories, m + 1, as calibration.categories");
    if (!job.item_model && c.categories)
        values.fault("calibration.categories",
                     "goes with model.family, the model of the items scored 0..m; without it "
                     "every item is right/wrong under model.parameters");
    // The calibration's covariance gives the matrices unless the job asks
    // for none.
    const bool none = c.covariance == CalibrationCovariance::None;
    // An explicit model.matrices is kept; only a job without the key takes its value from the
    // covariance. So covariance "none" alone turns matrices off, "none" with model.matrices =
    // false passes, and "none" with true is the contradiction reported below.
    if (!values.given("model.matrices")) {
        job.run.has_matrices = !none;
    } else if (none && job.run.has_matrices) {
        values.fault("calibration.covariance",
                     "\"none\" gives no covariance matrix, and model.matrices = true reads one: "
                     "set model.matrices = false, or choose another covariance");
    }
}

}  // namespace torvex::job
