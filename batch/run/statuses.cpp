/*
 * Turns stored results into one status per statistic for an item, then gathers the items' p-values
 * into adjusted families. item_statuses starts from Computed and replaces it where the model, the
 * matrices, a pause or a NaN gives a reason. fill_p_families reads the statuses in the outcome to
 * choose each family's members, so out.status has to be filled before it is called.
 */
#include "run/statuses.hpp"

#include <cmath>
#include <limits>

#include "adjust/adjust.hpp"
#include "indices/kernel.hpp"
#include "indices/status.hpp"

namespace torvex::batch {
namespace {

using outcome::Statistic;
using outcome::Status;

bool any_nan(std::initializer_list<float> values) {
    for (float v : values)
        if (std::isnan(v)) return true;
    return false;
}

}  // namespace

std::vector<Status> item_statuses(const RunConstants& run, const Groups& groups,
                                  const outcome::ResultColumns& r, std::size_t i,
                                  bool chi_paused, bool exact_paused) {
    // In each chain below the first match wins, so a structural reason hides a numeric one:
    // without matrices CHI is NotForModel even if its columns hold NaN.
    std::vector<Status> s(outcome::STATISTIC_COUNT, Status::Computed);
    auto set = [&](Statistic statistic, Status status) { s[static_cast<int>(statistic)] = status; };
    const ModelKind model = model_kind(run.NPAR, run.FIXC);
    const bool free_c = model == ModelKind::ThreeParameterFreeC;

    // Lord's chi-square: with matrices only.
    if (!run.VARCOV) {
        set(Statistic::CHI, Status::NotForModel);
    } else if (test_status(r.CHI[i], r.PCHI[i]) == TestStatus::NotComputed) {
        set(Statistic::CHI, Status::BadDeterminant);
    } else if (chi_paused) {
        set(Statistic::CHI, Status::ImpossibleStatistic);
    } else if (any_nan({r.CHI[i], r.PCHI[i]})) {
        set(Statistic::CHI, Status::NotANumber);
    }

    // The exact areas: not defined for the three-parameter model with a free c.
    const bool esa_nan = any_nan({r.ESA[i]}) ||
                         (run.VARCOV && any_nan({r.VESA[i], r.ZESA[i], r.PESA[i]}));
    // Without matrices the error and variance columns are left out of the test, so a NaN there
    // does not spoil an area that is itself a number.
    const bool eua_nan =
        any_nan({r.EUA[i]}) || (run.VARCOV && any_nan({r.EEUA[i], r.VEUA[i]}));
    // exact_paused is one flag for the tests of ESA and H, so a NaN in ZESA or ZH tells which of
    // them the pause belongs to. With the flag set, ZH NaN and the ESA columns all numbers, a
    // model that has H gets ImpossibleStatistic for H while ESA stays Computed.
    if (free_c) {
        set(Statistic::ESA, Status::NotForModel);
        set(Statistic::EUA, Status::NotForModel);
    } else {
        // A test pauses only on a Z that is not a number.
        if (exact_paused && std::isnan(r.ZESA[i]))
            set(Statistic::ESA, Status::ImpossibleStatistic);
        else if (esa_nan)
            set(Statistic::ESA, Status::NotANumber);
        if (eua_nan) set(Statistic::EUA, Status::NotANumber);
    }

    // H: with matrices, for the two-parameter models with unequal discriminations.
    if (!run.VARCOV || free_c || model == ModelKind::OneParameter) {
        set(Statistic::H, Status::NotForModel);
    } else if (equal_discriminations(groups.reference[Parameter::A][i], groups.focal[Parameter::A][i], run.A)) {
        set(Statistic::H, Status::EqualDiscriminations);
    } else if (exact_paused && std::isnan(r.ZH[i])) {
        set(Statistic::H, Status::ImpossibleStatistic);
    } else if (any_nan({r.H[i], r.VH[i], r.ZH[i], r.PH[i]})) {
        set(Statistic::H, Status::NotANumber);
    }

    // CSA and CUA depend on neither the model nor the matrices here; only a NaN value changes
    // them.
    if (any_nan({r.CSA[i]})) set(Statistic::CSA, Status::NotANumber);
    if (any_nan({r.CUA[i]})) set(Statistic::CUA, Status::NotANumber);
    return s;
}

void fill_p_families(outcome::Outcome& out) {
    const std::size_t n = out.status.size();
    const struct {
        outcome::PFamily outcome::Outcome::*family;
        std::vector<float> outcome::ResultColumns::*p;
        Statistic statistic;
    } families[] = {{&outcome::Outcome::chi, &outcome::ResultColumns::PCHI, Statistic::CHI},
                    {&outcome::Outcome::esa, &outcome::ResultColumns::PESA, Statistic::ESA},
                    {&outcome::Outcome::h, &outcome::ResultColumns::PH, Statistic::H}};
    for (const auto& f : families) {
        // The family is the items whose test gave a p-value that is a
        // number; Z(ESA) is tested only with matrices.
        std::vector<bool> computed(n, false);
        // Without matrices the mask stays all false, which leaves the families without members.
        for (std::size_t i = 0; i < n; ++i)
            computed[i] =
                out.VARCOV && out.status[i][static_cast<int>(f.statistic)] == Status::Computed;
        out.*f.family = adjust::family(out.results.*f.p, computed, out.adjust, out.alpha);
    }
}

}  // namespace torvex::batch
