// The groups a job gives by their responses: each response file read and
// checked, then calibrated by marginal maximum likelihood (core/calibration)
// under the job's model, D and [calibration] settings.  A calibrated group
// becomes what a parameter table and its covariance file give: a frame of
// labels and estimates, and its covariance matrix named by PREFIX.LABEL, so
// that the run reads it by the tables' own reader, checks and matching.
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "calibration/calibrate.hpp"
#include "calibration/item_fit.hpp"
#include "calibration/mixed_format.hpp"
#include "common/diagnostic.hpp"
#include "job/job.hpp"
#include "outcome/outcome.hpp"
#include "responses/read_responses.hpp"
#include "tables/covariance.hpp"
#include "tables/frame.hpp"

namespace torvex::batch {

struct CalibratedGroup {
    bool given = false;  // the group is given by responses
    responses::ResponseData data;
    std::optional<calibration::Calibration> result;  // once calibrated
    // A test with items scored 0..m (model.family): each item's model and
    // categories, and its calibration in place of `result`.
    std::vector<calibration::ItemSpec> specs;
    std::optional<calibration::MixedCalibration> mixed;
    double seconds = 0.0;                            // the calibration's wall time
    // S-X^2 of each item of the file (in its order), once calibrated.
    std::optional<calibration::ItemFitResult> fit;
    tables::Frame frame;                             // label, a, b, c (or model, a, b1..bm, ...)
    std::optional<tables::CovarianceInput> covariance;
    // A mixed calibration's covariance matrix as its covariance file names
    // it (a.LABEL, b1.LABEL, ...): written, not read back by the run, which
    // takes those items' matrices from the frame's columns.
    std::optional<tables::CovarianceInput> written_covariance;
};

struct Calibrations {
    CalibratedGroup groups[2];  // reference, focal
    std::vector<Diagnostic> faults;
    bool any() const { return groups[0].given || groups[1].given; }
};

// How a group's response file is read: the job's table keys, the id,
// weight, count and missing code, and (a long file of several groups) its
// group column and value; `group` the job's key of the group.
responses::ResponseOptions response_options(const job::GroupFile& file, const char* group);

// The calibration's settings of a job: its model, D and [calibration].
calibration::CalibrationSettings calibration_settings(const job::Job& job);

// Reads the response files of the job's groups given by responses (those
// the job could read) and checks what a calibration needs of them.  Each
// group that passed gets stand-in tables (its labels, a = 1, b from the
// proportion right, a unit covariance matrix), with which the run checks
// everything the estimates will meet (matching, anchors, outputs) before
// any calibration runs; they are never computed with.
Calibrations read_calibrations(const job::Job& job);

// Calibrates each group that read_calibrations passed and fills its frame
// and covariance with the estimates; a group that cannot be calibrated, or
// whose calibration gives no covariance matrix where the run reads one,
// adds a fault (and keeps no frame).  `progress`, when set, is told each
// group's calibration as it starts (cycle 0), after each EM cycle (its
// number, from 1) and as it ends (done), on the thread that calibrates: for
// a line on a terminal, and a caller's chance to stop the run by throwing
// (which ends the calibration and leaves the groups unusable).
using CalibrationProgress = std::function<void(const char* group, int cycle, bool done)>;
void calibrate_groups(const job::Job& job, Calibrations& calibrations,
                      const CalibrationProgress& progress = {});

// The group's responses as the calibration takes them, its items in the
// file's order.
calibration::Responses responses_of(const responses::ResponseData& data);

// The models and categories of a group's items scored 0..m, in the file's
// order: those calibration.models lists, the others model.family's with
// calibration.categories, else the job's dichotomous model's.  Empty when
// the job has neither (every item right/wrong under model.parameters).
// The table's faults (an item it names that the file does not have, or
// twice; a model or a count it cannot be) are added with their place;
// `responses` is the response file's path, as messages name it.
std::vector<calibration::ItemSpec> item_specs(const job::Job& job, const responses::ResponseData& data,
                                              const std::string& responses, std::vector<Diagnostic>& faults);

// Sets the group's specs (item_specs) and gives what keeps its responses
// (group.data, read from `path`) from a calibration: calibration_faults
// for right/wrong items, score_faults for items scored 0..m.
std::vector<Diagnostic> check_group(const job::Job& job, CalibratedGroup& group, const std::string& path);

// Whether the job's response files may hold scores 0..m.
bool scored_items(const job::Job& job);

// S-X^2 of the group's items (group.result's estimates, in the file's
// order) over the quadrature of its ability N(mean, sd^2): N(0, 1) for a
// separate calibration, the estimated one in a concurrent model.
void fit_items(CalibratedGroup& group, const calibration::CalibrationSettings& settings,
               double mean = 0.0, double sd = 1.0);

// Each calibrated group's record in the outcome, its items in the outcome's
// order (matched by label, else by position).
void record_calibrations(const job::Job& job, const Calibrations& calibrations,
                         outcome::Outcome& o);

// The group's parameter table as the calibration files write it (CSV, a
// header row label,a,b[,c] by the model) and its covariance file (R's
// write.csv of a matrix with row and column names PREFIX.LABEL).
void write_parameter_table(const CalibratedGroup& group, ModelKind model, std::ostream& out);
void write_covariance_table(const CalibratedGroup& group, std::ostream& out);

}  // namespace torvex::batch
