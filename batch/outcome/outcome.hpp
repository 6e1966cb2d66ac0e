// The results of a batch run, as the batch driver fills them and the
// writers (report, CSV, JSON, HTML) read them.  Item i of every vector is
// item number i + 1; all vectors of one outcome have the same length.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/abilities.hpp"
#include "common/model.hpp"
#include "common/parameters.hpp"
#include "common/settings.hpp"
#include "common/status.hpp"
#include "indices/dfit.hpp"
#include "linking/record.hpp"
#include "models/item.hpp"
#include "linking/settings.hpp"
#include "replication/replicate.hpp"
#include "replication/settings.hpp"

namespace torvex::outcome {

// The per-item indices, named as in the dialogue's result table.
struct ResultColumns {
    std::vector<float> chi_square, chi_square_p;
    std::vector<float> signed_area, signed_area_variance, signed_area_z, signed_area_p;
    // EEUA is the dialogue's E(EUA); MEUA the half-normal mean of EUA
    // (exact_areas.hpp), which batch outputs name mean_eua.
    std::vector<float> unsigned_area, expected_unsigned_area, mean_unsigned_area,
        unsigned_area_variance;
    std::vector<float> h_statistic, h_variance, h_z, h_p;
    std::vector<float> closed_signed_area, closed_unsigned_area;
    // The closed areas as the dialogue computes them (in single precision),
    // for the report alone, which stays the dialogue's byte for byte; every
    // other output shows CSA and CUA.
    std::vector<float> dialogue_closed_signed_area, dialogue_closed_unsigned_area;
    // The tests again with the linking error of A and K (the *_LINKED
    // statistics): Lord's chi-square, Var(ESA) and Z(ESA), Var(H) and Z(H),
    // and their p-values.
    std::vector<float> chi_square_linked, chi_square_linked_p;
    std::vector<float> signed_area_linked_variance, signed_area_linked_z, signed_area_linked_p;
    std::vector<float> h_linked_variance, h_linked_z, h_linked_p;
    // Over the focal group's ability distribution: NCDIF, CDIF, the signed
    // and unsigned expected differences E_F[P_F - P_R], E_F|P_F - P_R|; the
    // ETS delta of the one-parameter model and its class.
    std::vector<float> NCDIF, CDIF, SIGNED, UNSIGNED;
    std::vector<float> DELTA;
    std::vector<EtsClass> ETS;
};

// The ability distribution of the DFIT indices as the run used it, and the
// test's DTF.
struct DfitRecord {
    AbilitySettings settings;
    double mean = 0.0, sd = 1.0;  // normal: on the reference scale (A*mean + K, A*sd)
    std::size_t points = 0;       // the distribution's points (estimates from a file)
    std::size_t missing = 0;      // file: rows without an estimate, passed over
    std::size_t items = 0;        // items in CDIF and DTF (those with every input)
    float DTF = 0.0f;
    Status dtf = Status::NotForModel;
};

// Statuses and statistics are the core's.
using torvex::Statistic;
using torvex::Status;
using torvex::STATISTIC_COUNT;
using torvex::status_name;
using torvex::statistic_name;
using torvex::plain_statistic;
using torvex::values_shown;
using torvex::p_shown;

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

// One parameter file of the job, as the run used it.
struct InputEcho {
    std::string path;        // as the run opened it
    std::string form;        // "record", "csv" or "table"
    std::string format;      // the record format (record form only)
    std::int32_t skip = 0;
    std::string covariance;  // the covariance file that gave the items' blocks; empty: none
};

// The job as read, with the command line's overrides applied: what the
// JSON output shows under "job".
struct JobEcho {
    std::string path;        // of the job file
    std::optional<std::int32_t> items;
    InputEcho reference, focal;
    std::optional<std::string> report, csv, json, html, pdf;
    std::string chart = "flagging";  // the HTML page's chart: "flagging" or "ncdif"
    std::string match;        // how items were paired: "label", "position" or "common"
    std::string covariances;  // "given", "zero" (model.covariances), or "file" (a group's
                              // covariance file gave the items' blocks)
    // match = "common": the labels of items in one table only, left out.
    std::vector<std::string> reference_only, focal_only;
};

// Item parameter replication of the run: its settings (alpha the outputs'
// level), each item's p-value, cutoff and status per index, and one family
// of p-values per index (adjusted by the run's adjustment, flagged below
// its alpha).
struct ReplicationOutcome {
    replication::Settings settings;
    std::vector<replication::ItemReplication> items;  // [item]
    std::array<PFamily, replication::INDEX_COUNT> families;
    // Which covariance each group's draws came from (full or per_item), and
    // their redraws.
    replication::Drawing drawing{};
    // The test's DTF against its draws (replication/dtf.hpp): p-value,
    // cutoff and draws; its status says why there is none.
    replication::IndexReplication dtf{};
};

// A test with polytomous items: per item its model, and a polytomous
// item's parameters (a, b_1..b_m) in each group, the focal ones as read and
// on the reference scale (a / A, A b_k + K).  A polytomous item's entries
// of the nine parameter columns hold its a alone.
struct PolytomousOutcome {
    std::vector<ItemModel> models;
    std::vector<PolytomousItem> reference, focal, focal_equated;
    // Each group's sampling covariance of a polytomous item's (a, b_1..b_m)
    // on its own scale, (m + 1)^2 by rows; empty for a dichotomous item and
    // without matrices.
    std::vector<std::vector<double>> reference_covariance, focal_covariance;
    int most_steps = 0;  // the test's largest m: the outputs' b1..bm columns

    bool polytomous(std::size_t i) const { return is_polytomous(models[i]); }
};

// A group's calibration from its responses, when the job gives the group
// by a response file: the run's figures, and per item of the outcome (in
// its order) the estimates' standard errors and the item's status.
struct CalibrationRecord {
    std::string responses;             // the response file
    std::int32_t items = 0;            // item columns of the file
    double persons = 0.0;              // persons with a response (the counts' sum)
    std::int64_t rows = 0;             // rows with a response
    std::int64_t empty_rows = 0;       // rows without any response, left out
    std::int32_t points = 0, cycles = 0;
    double log_likelihood = 0.0, aic = 0.0, bic = 0.0;
    double condition_number = 0.0;     // of the information matrix
    double seconds = 0.0;              // wall time of the calibration
    std::string status;                // "converged", "max_cycles", ...
    std::string covariance;            // "observed", "cross-product" or "none"
    std::vector<std::string> messages; // what lies behind a status other than converged
    // Per item: SE(a), SE(b), SE(c) as the model estimates them (NaN where
    // not), and "estimated", "not_identified" or "boundary".
    std::vector<float> se_a, se_b, se_c;
    std::vector<std::string> item_status;
    // Per item: S-X^2, its df and p-value (NaN where not computed) and the
    // fit's status ("computed", "no_degrees_of_freedom", "not_estimated",
    // "no_persons"); the complete cases it was computed on and the rows
    // left out for a missing response.
    std::vector<float> sx2, p_sx2;
    std::vector<std::int32_t> sx2_df;
    std::vector<std::string> sx2_status;
    double fit_persons = 0.0;
    std::int64_t fit_rows_incomplete = 0;
};

// Concurrent calibration's likelihood-ratio test of each item (both groups
// in one model, the anchors constrained equal): G2, its degrees of freedom
// and p-value per item, their family (adjusted by the run's adjustment,
// flagged below its alpha), each purification round's anchors and flags,
// and the focal group's ability mean and SD on the reference scale.
struct LikelihoodRatioRecord {
    std::vector<float> g2, p;
    std::vector<std::int32_t> df;
    std::vector<Status> status;          // computed, or not_a_number
    std::vector<std::string> messages;   // per item: why a fit did not converge; empty if none
    PFamily family;
    struct Round {
        std::vector<int> anchors;        // item numbers, from 1
        std::vector<int> flagged;
    };
    std::vector<Round> rounds;
    bool settled = true;                 // the flagged set repeated (or one round)
    // The final model's anchors (item numbers, from 1): those whose
    // parameters the two groups share.
    std::vector<int> shared;
    double mean = 0.0, sd = 1.0, se_mean = 0.0, se_sd = 0.0;
    double log_likelihood = 0.0;         // of the final model
    std::string status_final;            // its run status
};

struct Outcome {
    std::string version;     // of TORVEX
    JobEcho job;
    std::string title;
    RunSettings run;         // the model, D, A and K the run used, and its interval

    std::vector<std::string> labels;   // empty strings when the files carry none
    GroupParameters reference;         // group 1
    GroupParameters focal;             // group 2, as read
    std::vector<float> focal_a_equated, focal_b_equated;  // a2/A and A*b2 + K
    ResultColumns results;
    std::vector<std::vector<Status>> status;  // [item][Statistic]

    PFamily chi, esa, h;     // p-value families
    PFamily chi_linked, esa_linked, h_linked;  // of the linking-aware tests
    double alpha = 0.05;
    linking::Adjustment adjust = linking::Adjustment::None;
    std::optional<LinkingRecord> linking;   // absent when A and K were given
    DfitRecord dfit;
    std::optional<ReplicationOutcome> replication;  // absent without [replication]
    std::optional<PolytomousOutcome> polytomous;    // absent when every item is dichotomous
    // The reference and the focal group's calibration; absent for a group
    // given by its parameters.
    std::array<std::optional<CalibrationRecord>, 2> calibrations;
    // linking.method = "concurrent": the likelihood-ratio test; else absent.
    std::optional<LikelihoodRatioRecord> likelihood_ratio;

    bool is_polytomous_item(std::size_t i) const { return polytomous && polytomous->polytomous(i); }
};

}  // namespace torvex::outcome
