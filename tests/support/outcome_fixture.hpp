// Test support: a small outcome of a two-parameter run with matrices, as the
// batch driver fills it, for the writers' tests.
#pragma once

#include <limits>

#include "outcome/outcome.hpp"

namespace torvex::testing {

// Two items.  Item 1 is computed throughout; item 2 has a bad determinant
// (no chi-square), equal discriminations (no H), a CUA that is not a number
// and an infinite Z(ESA).  Labels need quoting in CSV.
inline outcome::Outcome two_item_outcome() {
    using outcome::Status;
    outcome::Outcome o;
    o.version = "1.0";
    o.title = "Two items";
    o.run.model = ModelKind::TwoParameter;
    o.run.has_matrices = true;
    o.run.D = 1.703f;
    o.run.equating.A = 1.1f;
    o.run.equating.K = -0.2f;
    o.run.theta_low = -3.0f;
    o.run.theta_high = 3.0f;
    o.job.path = "/jobs/job.toml";
    o.job.items = 2;
    o.job.reference = {"/jobs/g1.csv", "csv", "", 0, ""};
    o.job.focal = {"/jobs/g2.par", "record", "(5F10.4)", 1, ""};
    o.job.csv = "items.csv";
    o.labels = {"Q1, part \"a\"", "Q2"};
    auto group = [](float a1, float a2) {
        GroupParameters g;
        g.resize(2);
        g[Parameter::A] = {a1, a2};
        g[Parameter::B] = {0.1f, -1.5f};
        g[Parameter::VA] = {0.01f, 0.02f};
        g[Parameter::VB] = {0.04f, 0.05f};
        g[Parameter::CAB] = {0.001f, -0.002f};
        return g;
    };
    o.reference = group(1.0f, 1.1f);
    o.focal = group(2.0f, 1.21f);
    o.focal_a_equated = {1.8181819f, 1.1f};
    o.focal_b_equated = {-0.09f, -1.85f};
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto& r = o.results;
    r.chi_square = {2.5f, 0.0f};
    r.chi_square_p = {0.286505f, 0.0f};
    r.signed_area = {1.0f, -0.35f};
    r.signed_area_variance = {0.08f, 0.0f};
    r.signed_area_z = {3.5355339f, -inf};
    r.signed_area_p = {0.000407f, 0.0f};
    r.unsigned_area = {1.126928f, 0.35f};
    r.expected_unsigned_area = {0.182f, 0.0f};
    r.mean_unsigned_area = {0.1825f,
                            0.0f};  // not E(EUA)'s figure, so that the columns can be told apart
    r.unsigned_area_variance = {0.0189f, 0.0f};
    r.h_statistic = {1.126928f, 0.0f};
    r.h_variance = {0.0521f, 0.0f};
    r.h_z = {4.94f, 0.0f};
    r.h_p = {7.88e-7f, 0.0f};
    r.closed_signed_area = {0.1f, -0.3f};
    r.closed_unsigned_area = {0.598f, nan};
    r.NCDIF = {0.0125f, 0.003f};
    r.CDIF = {0.0131f, -0.0006f};
    r.SIGNED = {0.0625f, -0.04f};
    r.UNSIGNED = {0.09f, 0.04f};
    r.DELTA = {0.0f, 0.0f};
    r.ETS = {EtsClass::A, EtsClass::A};
    // A and K are given: the linking-aware tests have no linking error.
    // The DFIT indices computed, the ETS class not for a 2PL run.
    const std::vector<Status> dfit{Status::Computed, Status::Computed, Status::Computed,
                                   Status::Computed, Status::NotForModel};
    o.status = {{Status::Computed, Status::Computed, Status::Computed, Status::Computed,
                 Status::Computed, Status::Computed, Status::NoLinking, Status::NoLinking,
                 Status::NoLinking},
                {Status::BadDeterminant, Status::Computed, Status::Computed,
                 Status::EqualDiscriminations, Status::Computed, Status::NotANumber,
                 Status::NoLinking, Status::NoLinking, Status::NoLinking}};
    for (std::vector<Status>& s : o.status) s.insert(s.end(), dfit.begin(), dfit.end());
    o.dfit.points = 121;
    o.dfit.items = 2;
    o.dfit.DTF = 0.0125f;
    o.dfit.dtf = Status::Computed;
    const double nan_d = std::numeric_limits<double>::quiet_NaN();
    o.chi = {{0.286505f, nan_d}, {false, false}};
    o.esa = {{0.000407f, 0.0}, {true, true}};
    o.h = {{7.88e-7f, nan_d}, {true, false}};
    return o;
}

}  // namespace torvex::testing
