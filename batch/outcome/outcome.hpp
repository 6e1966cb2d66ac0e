// The results of a batch run, as the batch driver fills them and the
// writers (report, CSV, JSON, HTML) read them.  Item i of every vector is
// item number i + 1; all vectors of one outcome have the same length.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/columns.hpp"
#include "common/model.hpp"
#include "linking/record.hpp"
#include "linking/settings.hpp"

namespace torvex::outcome {

// The per-item indices, named as in the dialogue's result table.
struct ResultColumns {
    std::vector<float> CHI, PCHI;
    std::vector<float> ESA, VESA, ZESA, PESA;
    std::vector<float> EUA, EEUA, VEUA;
    std::vector<float> H, VH, ZH, PH;
    std::vector<float> CSA, CUA;
};

// Whether a statistic was computed for an item, or why not.
enum class Status {
    Computed,
    BadDeterminant,        // Lord's chi-square: the summed matrix is not positive
    EqualDiscriminations,  // H: the two discriminations are equal after equating
    NotForModel,           // the model has no such statistic (or no matrices were given)
    NotANumber,            // computed, but the value or its p-value is not a number
    ImpossibleStatistic,   // the p-value routine met a statistic it cannot take (a
                           // pause in the dialogue); the p-value is not reported
};

// The statistics that carry a status of their own.
enum class Statistic { CHI, ESA, EUA, H, CSA, CUA };
inline constexpr int STATISTIC_COUNT = 6;

// The names the CSV and JSON outputs give statuses and statistics.
inline const char* status_name(Status status) {
    switch (status) {
        case Status::Computed: return "computed";
        case Status::BadDeterminant: return "bad_determinant";
        case Status::EqualDiscriminations: return "equal_discriminations";
        case Status::NotForModel: return "not_for_model";
        case Status::NotANumber: return "not_a_number";
        case Status::ImpossibleStatistic: return "impossible_statistic";
    }
    return "unknown";
}

// Whether the values of a statistic are shown (computed, perhaps not a
// number), and whether its p-value is: a statistic the p-value routine could
// not take keeps its value but has no p-value.
inline bool values_shown(Status status) {
    return status == Status::Computed || status == Status::NotANumber ||
           status == Status::ImpossibleStatistic;
}
inline bool p_shown(Status status) {
    return status == Status::Computed || status == Status::NotANumber;
}

inline const char* statistic_name(Statistic statistic) {
    switch (statistic) {
        case Statistic::CHI: return "chi";
        case Statistic::ESA: return "esa";
        case Statistic::EUA: return "eua";
        case Statistic::H: return "h";
        case Statistic::CSA: return "csa";
        case Statistic::CUA: return "cua";
    }
    return "unknown";
}

// One family of p-values (Lord's chi-square, Z(ESA) or Z(H)): the raw values
// are those of ResultColumns; adjusted values and flags follow the run's
// adjustment over the items whose statistic was computed.
struct PFamily {
    std::vector<double> adjusted;   // equal to the raw value with no adjustment
    std::vector<bool> flagged;      // adjusted p-value below the run's alpha
};

// The linking of the run, round by round (defined with linking, which fills
// it, since linking sits below the outcome in the data flow).
using LinkingRound = linking::Round;
using LinkingRecord = linking::Record;

// The parameters a group's file gives under a model: b always, a unless the
// model has one parameter, c in the three-parameter model; with matrices the
// variances and covariances of those parameters (c's only with a free c).
enum class Parameter { A, B, C, VA, VB, VC, CAB, CAC, CBC };

inline bool model_gives(ModelKind model, bool VARCOV, Parameter p) {
    const bool has_a = model != ModelKind::OneParameter;
    const bool has_c =
        model == ModelKind::ThreeParameterFixedC || model == ModelKind::ThreeParameterFreeC;
    const bool free_c = model == ModelKind::ThreeParameterFreeC;
    switch (p) {
        case Parameter::A: return has_a;
        case Parameter::B: return true;
        case Parameter::C: return has_c;
        case Parameter::VB: return VARCOV;
        case Parameter::VA:
        case Parameter::CAB: return VARCOV && has_a;
        case Parameter::VC:
        case Parameter::CAC:
        case Parameter::CBC: return VARCOV && free_c;
    }
    return false;
}

// One parameter file of the job, as the run used it.
struct InputEcho {
    std::string path;        // as the run opened it
    std::string form;        // "record", "csv" or "table"
    std::string format;      // the record format (record form only)
    std::int32_t skip = 0;
};

// The job as read, with the command line's overrides applied: what the
// JSON output shows under "job".
struct JobEcho {
    std::string path;        // of the job file
    std::optional<std::int32_t> items;
    InputEcho reference, focal;
    std::optional<std::string> report, csv, json, html;
};

struct Outcome {
    std::string version;     // of TORVEX
    JobEcho job;
    std::string title;
    ModelKind model = ModelKind::TwoParameter;
    std::int32_t NPAR = 2;
    bool FIXC = false;
    bool VARCOV = false;
    float D = 1.0f, A = 1.0f, K = 0.0f, THETA1 = -4.0f, THETA2 = 4.0f;

    std::vector<std::string> labels;   // empty strings when the files carry none
    GroupColumns reference;            // group 1
    GroupColumns focal;                // group 2, as read
    std::vector<float> focal_a_equated, focal_b_equated;  // a2/A and A*b2 + K
    ResultColumns results;
    std::vector<std::vector<Status>> status;  // [item][Statistic]

    PFamily chi, esa, h;     // p-value families
    double alpha = 0.05;
    linking::Adjustment adjust = linking::Adjustment::None;
    std::optional<LinkingRecord> linking;   // absent when A and K were given
};

}  // namespace torvex::outcome
