/*
 * Replicates the null distribution of each polytomous item's indices and of Lord's chi-square.
 * replicate_polytomous shares one evaluation among a task per item; each task computes the
 * observed values, factors the sampling covariances, draws both groups and evaluates the drawn
 * pair by the same polytomous_values as the observed one. A group comes from its own block or,
 * when it has joint draws, from the vectors already drawn. Each index has a slot that drops out
 * once its status settles, and the slots left are summarised at the end.
 */
#include "replication/polytomous.hpp"

#include <algorithm>
#include <cmath>

#include "numeric/single.hpp"
#include "parallel/pool.hpp"
#include "polytomous/areas.hpp"
#include "polytomous/dfit.hpp"
#include "polytomous/lord.hpp"
#include "polytomous/test_dfit.hpp"
#include "replication/factor.hpp"
#include "replication/generator.hpp"
#include "replication/joint.hpp"

namespace torvex::replication {
namespace {

Parameter parameter_kind(int j) { return j == 0 ? Parameter::A : Parameter::B; }

// Equal step counts are required because one size serves both groups from here on; four parameters
// need 16 entries in each matrix.
bool has_matrices(const PolytomousEstimates& e) {
    const std::size_t n = static_cast<std::size_t>(e.reference.parameters());
    return e.focal.steps == e.reference.steps && e.reference_covariance.size() == n * n &&
           e.focal_covariance.size() == n * n;
}

PolytomousSettings settings_of(const RunSettings& run, PolytomousFamily family) {
    PolytomousSettings s;
    s.family = family;
    s.D = run.D;
    s.theta_low = run.theta_low;
    s.theta_high = run.theta_high;
    return s;
}

// One group's draw at one attempt: centre + L z, each value rounded; false
// when the item fails the family's check.
bool draw_group(const FamilyInfo& family, const PolytomousGroupSampling& g, int size,
                std::uint64_t seed, const DrawPlace& place, PolytomousItem& out) {
    // Quartets are copied whole, so the buffer needs up to three spare places: size 5 writes z[0]
    // to z[7].
    std::array<double, MAX_PARAMETERS + 3> z{};
    for (int q = 0; 4 * q < size; ++q) {
        const std::array<double, 4> four =
            normal_deviates(seed, place, static_cast<std::uint32_t>(q));
        std::copy(four.begin(), four.end(), z.begin() + 4 * q);
    }
    out.steps = size - 1;
    for (int j = 0; j < size; ++j)
        out.parameter(j) = to_single(correlated(g.centre[static_cast<std::size_t>(j)], g.factor, j, z));
    return check_item(family, out).good();
}

}  // namespace

// Under Oshima both groups are centred on the reference estimates, otherwise both on the focal
// ones, each carried to the group's own scale. The spread is each group's own covariance in either
// case.
PolytomousSampling polytomous_sampling(const RunSettings& run, Null null,
                                       const PolytomousEstimates& e) {
    PolytomousSampling s;
    s.family = e.family;
    s.size = e.reference.parameters();
    if (!has_matrices(e)) {
        s.factored = {false, false};
        s.status = Status::MissingInput;
        return s;
    }
    for (int j = 0; j < s.size; ++j) {
        const std::size_t i = static_cast<std::size_t>(j);
        const Parameter p = parameter_kind(j);
        if (null == Null::Oshima) {
            s.reference.centre[i] = static_cast<float>(e.reference.parameter(j));
            s.focal.centre[i] =
                to_focal_scale(run.equating, p, static_cast<float>(e.reference.parameter(j)), true);
        } else {
            s.reference.centre[i] =
                to_reference_scale(run.equating, p, static_cast<float>(e.focal.parameter(j)), true);
            s.focal.centre[i] = static_cast<float>(e.focal.parameter(j));
        }
    }
    const std::size_t n = static_cast<std::size_t>(s.size);
    // The matrices are read by rows: with n = 3, entry (2, 1) is m[7]. lower_factor asks for j <=
    // i, so the upper triangle is not read.
    const auto entry = [n](std::span<const double> m) {
        return [m, n](int i, int j) {
            return m[static_cast<std::size_t>(i) * n + static_cast<std::size_t>(j)];
        };
    };
    // Kept per group, since a group with joint draws does not need its own block's factor;
    // `status` merely says that at least one of the two failed.
    s.factored = {lower_factor(s.size, entry(e.reference_covariance), s.reference.factor),
                  lower_factor(s.size, entry(e.focal_covariance), s.focal.factor)};
    if (!s.factored[0] || !s.factored[1]) s.status = Status::NotPositiveDefinite;
    return s;
}

// Fills the reference group first, then the focal one, each from its joint vector or its own
// block. A failure in either ends the draw with DrawsOutOfRange, and a failed reference leaves the
// focal item undrawn.
PolytomousDraw draw_polytomous(const PolytomousSampling& s, std::uint64_t seed, std::uint32_t item,
                               std::uint32_t draw, const GroupJoints& joint) {
    PolytomousDraw d;
    const FamilyInfo& family = family_info(s.family);
    const PolytomousGroupSampling* groups[2] = {&s.reference, &s.focal};
    PolytomousItem* out[2] = {&d.reference, &d.focal};
    for (std::uint32_t g = 0; g < 2; ++g) {
        if (const JointDraws* j = joint[g]; j != nullptr) {
            // The vector was checked and redrawn when the joint draws were made, so here it is
            // taken or refused; its redraws are counted in JointDraws, not in `d`.
            if (j->drawn[draw] == 0 || item >= j->polytomous_rows.size()) {
                d.status = Status::DrawsOutOfRange;
                return d;
            }
            const std::vector<std::size_t>& rows = j->polytomous_rows[item];
            out[g]->steps = s.size - 1;
            for (int k = 0; k < s.size && static_cast<std::size_t>(k) < rows.size(); ++k)
                out[g]->parameter(k) = j->value(rows[static_cast<std::size_t>(k)], draw);
            continue;
        }
        std::uint32_t attempt = 0;
        while (!draw_group(family, *groups[g], s.size, seed, {item, draw, g, attempt}, *out[g])) {
            // One increment both counts the rejection and moves the next try to fresh deviates:
            // success on the third attempt leaves 2 here.
            d.redraws[g] = ++attempt;
            if (attempt == MAX_ATTEMPTS) {
                d.status = Status::DrawsOutOfRange;
                return d;
            }
        }
    }
    return d;
}

PolytomousValues polytomous_values(const RunSettings& run, const Evaluation& shared,
                                   const PolytomousEstimates& e, std::vector<double>& scratch) {
    PolytomousValues v;
    v.indices.status.fill(Status::NotForModel);
    const PolytomousSettings s = settings_of(run, e.family);
    PolytomousPair pair;
    pair.reference = e.reference;
    pair.focal = equated_as_stored(e.focal, run.equating);
    auto set = [&](Index i, double value, Status status) {
        v.indices.value[static_cast<int>(i)] = to_single(value);
        v.indices.status[static_cast<int>(i)] = status;
    };
    // The signed area from the focal thresholds equated in double (as the
    // dichotomous exact areas take the shift A b + K - b_R), every other
    // index from the rounded values (as the dichotomous curves).
    PolytomousPair exact = pair;
    exact.focal = equated_item(e.focal, run.equating.A, run.equating.K);
    const PolytomousSignedArea signed_area = polytomous_signed_area(s, exact);
    set(Index::ESA, signed_area.area, signed_area.status);
    const auto [line, interval] = polytomous_line_and_interval_areas(s, pair);
    set(Index::EUA, line.unsigned_area, line.status);
    set(Index::CSA, interval.signed_area, interval.status);
    set(Index::CUA, interval.unsigned_area, interval.status);
    const DfitItem d = polytomous_dfit_item(s, shared.abilities, pair, scratch);
    set(Index::NCDIF, d.NCDIF, d.ncdif);
    set(Index::SIGNED_DIFFERENCE, d.SIGNED, d.signed_difference);
    set(Index::UNSIGNED_DIFFERENCE, d.UNSIGNED, d.unsigned_difference);
    if (has_matrices(e)) {
        // The focal matrix carried to the reference scale, J S J.
        const std::size_t n = static_cast<std::size_t>(e.focal.parameters());
        // A local copy, so that the caller's focal matrix stays on its own scale; n = 3 fills the
        // first 9 entries. The pair holds a span on it, so it must live until Lord's chi-square is
        // taken.
        std::array<double, MAX_PARAMETERS * MAX_PARAMETERS> focal{};
        std::copy(e.focal_covariance.begin(), e.focal_covariance.end(), focal.begin());
        // A alone enters: the shift K moves the thresholds but leaves their covariances unchanged.
        equate_covariance(std::span<double>(focal.data(), n * n), static_cast<int>(n),
                          run.equating.A);
        pair.reference_covariance = e.reference_covariance;
        pair.focal_covariance = std::span<const double>(focal.data(), n * n);
        const PolytomousChiSquare lord = polytomous_lord_chi_square(s, pair);
        v.lord = to_single(lord.chi_square);
        v.lord_status = lord.status;
    }
    return v;
}

namespace {

// The indices a polytomous item replicates: every one of the dichotomous
// table but H, and Lord's chi-square (slot INDEX_COUNT).
constexpr int slot_count = INDEX_COUNT + 1;
// One past the table's last index, so INDICES and the value arrays must not be read with it; the
// three accessors below divert it.
constexpr int lord_slot = INDEX_COUNT;

bool polytomous_index(int i) { return i != static_cast<int>(Index::H); }

IndexReplication& slot(PolytomousReplication& r, int i) {
    return i == lord_slot ? r.lord : r.item.index[static_cast<std::size_t>(i)];
}
float value_of(const PolytomousValues& v, int i) {
    return i == lord_slot ? v.lord : v.indices.value[static_cast<std::size_t>(i)];
}
Status status_of(const PolytomousValues& v, int i) {
    return i == lord_slot ? v.lord_status : v.indices.status[static_cast<std::size_t>(i)];
}

}  // namespace

// Works in three stages: the observed values and whether the item can be drawn, then one value per
// draw and wanted index, then the summary. Each early return leaves the statuses already in `out`
// as the answer.
PolytomousReplication replicate_polytomous_item(const RunSettings& run, const Settings& settings,
                                                const Evaluation& shared, std::uint32_t item,
                                                const PolytomousEstimates& e, bool missing,
                                                std::span<const DrawConstants> constants,
                                                const GroupJoints& joint) {
    PolytomousReplication out;
    std::array<bool, slot_count> wanted{};
    const bool matrices = has_matrices(e);
    for (int i = 0; i < slot_count; ++i) {
        wanted[static_cast<std::size_t>(i)] = matrices && polytomous_index(i);
        if (wanted[static_cast<std::size_t>(i)])
            slot(out, i).status = missing ? Status::MissingInput : Status::Computed;
    }
    if (!matrices || missing) return out;

    std::vector<double> scratch;
    const PolytomousValues observed = polytomous_values(run, shared, e, scratch);
    const PolytomousSampling sampling = polytomous_sampling(run, settings.null, e);
    Status drawable = Status::Computed;
    // The first failing group gives the status, the reference before the focal. A group with joint
    // draws is judged by their status alone, even if its own block has no factor.
    for (std::size_t g = 0; g < 2; ++g) {
        if (joint[g] != nullptr) {
            if (joint[g]->status != Status::Computed && drawable == Status::Computed)
                drawable = joint[g]->status;
        } else if (!sampling.factored[g] && drawable == Status::Computed) {
            drawable = Status::NotPositiveDefinite;
        }
    }
    for (int i = 0; i < slot_count; ++i) {
        if (!wanted[static_cast<std::size_t>(i)]) continue;
        // Stored before the tests, so an item that cannot be drawn still reports its observed
        // value; that value's own status goes before the drawing's.
        slot(out, i).observed = value_of(observed, i);
        if (!values_shown(status_of(observed, i))) {
            slot(out, i).status = status_of(observed, i);
            wanted[static_cast<std::size_t>(i)] = false;
        } else if (drawable != Status::Computed) {
            slot(out, i).status = drawable;
            wanted[static_cast<std::size_t>(i)] = false;
        }
    }
    // This return also guards the loop below: joint draws without a factor have an empty `drawn`,
    // which is read there by draw number.
    if (std::none_of(wanted.begin(), wanted.end(), [](bool w) { return w; })) return out;

    const std::size_t draws = static_cast<std::size_t>(std::max(settings.draws, 0));
    std::array<std::vector<float>, slot_count> values;
    for (int i = 0; i < slot_count; ++i)
        if (wanted[static_cast<std::size_t>(i)]) values[static_cast<std::size_t>(i)].reserve(draws);
    const bool relinked = !constants.empty();
    Evaluation own;
    if (relinked) own.grid = shared.grid;
    // The copy brings the covariances with it and each draw replaces the parameters alone, so
    // Lord's chi-square weighs the draws by the estimated matrices.
    PolytomousEstimates drawn_estimates = e;
    for (std::uint32_t d = 0; d < draws; ++d) {
        // An out-of-range joint vector is not skipped as unlinked: it goes on to draw_polytomous,
        // whose failure ends the item.
        const bool vector_out = (joint[0] != nullptr && joint[0]->drawn[d] == 0) ||
                                (joint[1] != nullptr && joint[1]->drawn[d] == 0);
        if (relinked && !constants[d].linked && !vector_out) {
            // NaN holds the draw's position, so each wanted slot keeps one entry per draw.
            for (int i = 0; i < slot_count; ++i)
                if (wanted[static_cast<std::size_t>(i)]) values[static_cast<std::size_t>(i)].push_back(NAN);
            continue;
        }
        const PolytomousDraw drawn = draw_polytomous(sampling, settings.seed, item, d, joint);
        out.item.redraws[0] += drawn.redraws[0];
        out.item.redraws[1] += drawn.redraws[1];
        // One failed draw settles the whole item: the values gathered so far are dropped, though
        // the redraw counts and observed values stay in `out`.
        if (drawn.status != Status::Computed) {
            for (int i = 0; i < slot_count; ++i)
                if (wanted[static_cast<std::size_t>(i)]) slot(out, i).status = drawn.status;
            return out;
        }
        drawn_estimates.reference = drawn.reference;
        drawn_estimates.focal = drawn.focal;
        PolytomousValues v;
        if (relinked) {
            RunSettings linked = run;
            linked.equating = constants[d].equating;
            own.abilities = constants[d].abilities;
            v = polytomous_values(linked, own, drawn_estimates, scratch);
        } else {
            v = polytomous_values(run, shared, drawn_estimates, scratch);
        }
        for (int i = 0; i < slot_count; ++i) {
            if (!wanted[static_cast<std::size_t>(i)]) continue;
            values[static_cast<std::size_t>(i)].push_back(
                values_shown(status_of(v, i)) ? value_of(v, i) : NAN);
        }
    }
    for (int i = 0; i < slot_count; ++i) {
        if (!wanted[static_cast<std::size_t>(i)]) continue;
        // The order of the test matters, as Lord's slot 8 lies beyond INDICES; it counts as
        // unsigned.
        const bool is_signed = i != lord_slot && INDICES[static_cast<std::size_t>(i)].is_signed;
        summarise(values[static_cast<std::size_t>(i)], settings.draws, is_signed, settings.alpha,
                  slot(out, i));
    }
    return out;
}

std::vector<PolytomousReplication> replicate_polytomous(
    const RunSettings& run, const Settings& settings, std::span<const PolytomousEstimates> estimates,
    std::span<const std::uint32_t> rows, const AbilityPoints* abilities,
    std::span<const DrawConstants> constants, const GroupJoints& joint,
    std::span<const std::uint32_t> missing) {
    const Evaluation shared =
        evaluation(run, abilities != nullptr ? *abilities : default_abilities(run));
    std::vector<PolytomousReplication> out(estimates.size());
    parallel::for_each(estimates.size(), 1, [&](std::size_t i) {
        // `rows` gives the item's number in the deviates' counter and in the joint draws, while
        // `missing` goes by position: with rows {4, 7}, the second estimate draws as item 7 and
        // reads missing[1].
        const auto row = i < rows.size() ? rows[i] : static_cast<std::uint32_t>(i);
        const bool misses = i < missing.size() && missing[i] != 0;
        out[i] = replicate_polytomous_item(run, settings, shared, row, estimates[i], misses,
                                           constants, joint);
    });
    return out;
}

}  // namespace torvex::replication
