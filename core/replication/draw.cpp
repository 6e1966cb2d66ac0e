/*
 * Builds the two groups' sampling distributions for an item under the null and draws parameters
 * from them. item_sampling fixes which parameters are drawn, their centres and the Cholesky
 * factors; sampling_status tells whether both groups can be drawn from, and should be asked before
 * draw_item, which does not check the factors itself. The places in `drawn`, `centre` and `factor`
 * correspond, so the order set in item_sampling holds throughout.
 */
#include "replication/draw.hpp"

#include <cmath>

#include "numeric/single.hpp"
#include "replication/factor.hpp"
#include "replication/joint.hpp"

namespace torvex::replication {
namespace {

using P = Parameter;

// The entry (i, j) of a group's covariance block of the parameters drawn.
double covariance(const ItemParameters& g, Parameter i, Parameter j) {
    if (i == j) return i == P::A ? g[P::VA] : i == P::B ? g[P::VB] : g[P::VC];
    const bool ab = (i == P::A && j == P::B) || (i == P::B && j == P::A);
    const bool ac = (i == P::A && j == P::C) || (i == P::C && j == P::A);
    return ab ? g[P::CAB] : ac ? g[P::CAC] : g[P::CBC];
}

// The lower Cholesky factor of a group's block, or false when the block is
// not positive definite.
bool cholesky(const ItemParameters& g, int size, const std::array<Parameter, 3>& drawn,
              std::array<double, 6>& L) {
    return lower_factor(
        size, [&](int i, int j) { return covariance(g, drawn[i], drawn[j]); }, L);
}

double to_reference(const RunSettings& run, Parameter p, double value) {
    return to_reference_scale(run.equating, p, value,
                              run.info().has_a || run.slope_on_one_parameter);
}
double to_focal(const RunSettings& run, Parameter p, double value) {
    return to_focal_scale(run.equating, p, value, run.info().has_a || run.slope_on_one_parameter);
}

bool in_range(Parameter p, double value) {
    // NaN fails each of these tests, so a draw that is not a number is rejected like one out of
    // range.
    if (p == P::A) return value > 0.0;
    if (p == P::C) return value >= 0.0 && value < 1.0;
    return std::isfinite(value);
}

// One group's draw: centre + L z, z from the place's deviates; false when
// a parameter falls outside its range.
bool draw_group(const GroupSampling& g, int size, const std::array<Parameter, 3>& drawn,
                const std::array<double, 4>& z, ItemParameters& out) {
    // Starting from the base supplies what is not drawn, such as a fixed c. It also clears what a
    // rejected attempt left behind, since a false return can come after some parameters were
    // written.
    out = g.base;
    double x[3];
    for (int i = 0; i < size; ++i) x[i] = correlated(g.centre[i], g.factor, i, z);
    for (int i = 0; i < size; ++i) {
        if (!in_range(drawn[i], x[i])) return false;
        out[drawn[i]] = to_single(x[i]);
    }
    return true;
}

}  // namespace

// With A = 1.25 and K = 0.5, a = 1 becomes 0.8 and b = 0.4 becomes 1; to_focal_scale takes them
// back to 1 and 0.4. Both divide by A, so it must not be zero.
double to_reference_scale(const Equating& equating, Parameter p, double value, bool slope) {
    const double A = equating.A, K = equating.K;
    if (p == P::A) return value / A;
    if (p == P::B) return slope ? A * value + K : value + K;
    return value;
}

double to_focal_scale(const Equating& equating, Parameter p, double value, bool slope) {
    const double A = equating.A, K = equating.K;
    if (p == P::A) return value * A;
    if (p == P::B) return slope ? (value - K) / A : value - K;
    return value;
}

ItemSampling item_sampling(const RunSettings& run, Null null, const ItemParameters& g1,
                           const ItemParameters& g2) {
    const ModelInfo& model = run.info();
    ItemSampling s;
    if (model.has_a) s.drawn[s.size++] = P::A;
    s.drawn[s.size++] = P::B;
    if (model.free_c) s.drawn[s.size++] = P::C;

    s.reference.base = g1;
    s.focal.base = g2;
    for (int i = 0; i < s.size; ++i) {
        const Parameter p = s.drawn[i];
        // One group's estimates serve as the common centre: the reference group's under Oshima,
        // otherwise the focal group's. The other group gets them carried to its own scale, while
        // each keeps its own covariance block.
        if (null == Null::Oshima) {
            s.reference.centre[i] = g1[p];
            s.focal.centre[i] = to_focal(run, p, g1[p]);
        } else {
            s.reference.centre[i] = to_reference(run, p, g2[p]);
            s.focal.centre[i] = g2[p];
        }
    }
    // A fixed c is common to both groups: no DIF in it either.
    if (model.fixed_c) {
        const float c = null == Null::Oshima ? g1[P::C] : g2[P::C];
        s.reference.base[P::C] = c;
        s.focal.base[P::C] = c;
    }
    s.factored = {cholesky(g1, s.size, s.drawn, s.reference.factor),
                  cholesky(g2, s.size, s.drawn, s.focal.factor)};
    if (!s.factored[0] || !s.factored[1]) s.status = Status::NotPositiveDefinite;
    return s;
}

Status sampling_status(const ItemSampling& s, const GroupJoints& joint) {
    // s.status is not enough here: a group with joint draws does not need its own factor. If only
    // the focal block has no factor but joint[1] is Computed, the item can still be drawn.
    for (std::size_t g = 0; g < 2; ++g) {
        if (joint[g] != nullptr) {
            if (joint[g]->status != Status::Computed) return joint[g]->status;
        } else if (!s.factored[g]) {
            return Status::NotPositiveDefinite;
        }
    }
    return Status::Computed;
}

Draw draw_item(const ItemSampling& s, std::uint64_t seed, std::uint32_t item,
               std::uint32_t draw, const GroupJoints& joint) {
    Draw d;
    const GroupSampling* groups[2] = {&s.reference, &s.focal};
    ItemParameters* out[2] = {&d.reference, &d.focal};
    for (std::uint32_t g = 0; g < 2; ++g) {
        if (const JointDraws* j = joint[g]; j != nullptr) {
            // A rejected joint vector is not drawn again here, unlike a group's own block, because
            // its rows are shared with other items.
            if (j->drawn[draw] == 0) {
                d.status = Status::DrawsOutOfRange;
                return d;
            }
            *out[g] = groups[g]->base;
            for (int k = 0; k < s.size; ++k) {
                const std::optional<std::size_t> row =
                    j->row_of[item][static_cast<std::size_t>(s.drawn[k])];
                // A parameter without a row in the joint vector keeps the base's value.
                if (row) (*out[g])[s.drawn[k]] = j->value(*row, draw);
            }
            continue;
        }
        std::uint32_t attempt = 0;
        while (true) {
            // The deviates are keyed by item, draw, group and attempt, so a draw does not depend
            // on the thread or order in which it is made, and a retry gets new ones.
            const std::array<double, 4> z = normal_deviates(seed, {item, draw, g, attempt});
            if (draw_group(*groups[g], s.size, s.drawn, z, *out[g])) break;
            // The count rises before the test, so attempts 0 to 99 are tried: success on the third
            // leaves 2 redraws, and a hundred failures leave 100 and end the item.
            d.redraws[g] = ++attempt;
            if (attempt == MAX_ATTEMPTS) {
                d.status = Status::DrawsOutOfRange;
                return d;
            }
        }
    }
    return d;
}

}  // namespace torvex::replication
