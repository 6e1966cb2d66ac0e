// Test support for the HTML page: small outcomes built directly, with the
// parameters the curves need and every statistic the model has computed.
#pragma once

#include <string>
#include <vector>

#include "outcome/outcome.hpp"

namespace torvex::testing {

// Filled by position from braces, the reference group's three values first and the focal group's
// after them: {1, 0, 0.2f, 2, 0, 0.1f} has c1 = 0.2 and c2 = 0.1.
struct ItemParameters {
    float a1, b1, c1, a2, b2, c2;  // as read; a and c are ignored where the model has none
};

// An outcome of `items` under `model` without matrices; the results are
// left at zero and the focal group's equated parameters follow A and K.
inline outcome::Outcome small_outcome(ModelKind model, float D, float A, float K, float theta_low,
                                      float theta_high, const std::vector<ItemParameters>& items) {
    using outcome::Statistic;
    using outcome::Status;
    // Fields not set below keep their defaults. Among them are the result columns of the linked
    // statistics, so a test that marks those Computed must size them itself.
    outcome::Outcome o;
    o.version = "test";
    o.title = "small";
    o.run.model = model;
    o.run.D = D;
    o.run.equating.A = A;
    o.run.equating.K = K;
    o.run.theta_low = theta_low;
    o.run.theta_high = theta_high;
    const bool has_a = model != ModelKind::OneParameter;
    const bool has_c = model_info(o.run.model).parameters == 3;
    const std::size_t n = items.size();
    for (const ItemParameters& p : items) {
        if (has_a) {
            o.reference[Parameter::A].push_back(p.a1);
            o.focal[Parameter::A].push_back(p.a2);
            // A must not be zero for a model with a discrimination: a2 = 2 with A = 1.25 gives
            // 1.6.
            o.focal_a_equated.push_back(p.a2 / A);
        }
        o.reference[Parameter::B].push_back(p.b1);
        o.focal[Parameter::B].push_back(p.b2);
        // Applied under every model, the one-parameter one included: b2 = 0.5 with A = 1.25 and K
        // = -0.3 gives 0.325.
        o.focal_b_equated.push_back(A * p.b2 + K);
        if (has_c) {
            o.reference[Parameter::C].push_back(p.c1);
            // c2 is stored as given and has no equated counterpart, because linking the scales
            // leaves the lower asymptote alone.
            o.focal[Parameter::C].push_back(p.c2);
        }
        std::vector<Status> s(outcome::STATISTIC_COUNT, Status::Computed);
        // Without matrices there is no variance for these two tests, so they start as unavailable.
        // A test that wants chi-square sets has_matrices and puts this status back to Computed.
        s[static_cast<int>(Statistic::CHI)] = Status::NotForModel;
        s[static_cast<int>(Statistic::H)] = Status::NotForModel;
        for (Statistic linked : {Statistic::CHI_LINKED, Statistic::ESA_LINKED, Statistic::H_LINKED})
            s[static_cast<int>(linked)] = Status::NotForModel;
        if (model == ModelKind::ThreeParameterFreeC) {
            s[static_cast<int>(Statistic::ESA)] = Status::NotForModel;
            s[static_cast<int>(Statistic::EUA)] = Status::NotForModel;
        }
        if (model != ModelKind::OneParameter) s[static_cast<int>(Statistic::ETS)] = Status::NotForModel;
        // One row per item, read as status[item][statistic].
        o.status.push_back(s);
    }
    o.labels.assign(n, "");
    // Every column listed gets n entries, so indexing by item stays in range; with no items all of
    // them are empty.
    for (std::vector<float>* column : {&o.results.chi_square,
                                       &o.results.chi_square_p,
                                       &o.results.signed_area,
                                       &o.results.signed_area_variance,
                                       &o.results.signed_area_z,
                                       &o.results.signed_area_p,
                                       &o.results.unsigned_area,
                                       &o.results.expected_unsigned_area,
                                       &o.results.mean_unsigned_area,
                                       &o.results.unsigned_area_variance,
                                       &o.results.h_statistic,
                                       &o.results.h_variance,
                                       &o.results.h_z,
                                       &o.results.h_p,
                                       &o.results.closed_signed_area,
                                       &o.results.closed_unsigned_area,
                                       &o.results.NCDIF,
                                       &o.results.CDIF,
                                       &o.results.SIGNED,
                                       &o.results.UNSIGNED,
                                       &o.results.DELTA}) {
        column->assign(n, 0.0f);
    }
    o.results.ETS.assign(n, EtsClass::A);
    for (outcome::PFamily* f : {&o.chi, &o.esa, &o.h}) {
        // The flags are set by hand and not derived from the p-values: an adjusted 0.0 here flags
        // nothing until a test sets the item's flag.
        f->adjusted.assign(n, 0.0);
        f->flagged.assign(n, false);
    }
    return o;
}

}  // namespace torvex::testing
