#include "run/linked.hpp"

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "linking/anchors.hpp"
#include "linking/criterion.hpp"
#include "linking/error.hpp"

namespace torvex::batch {
namespace {

using linking::Group;

linking::GroupParameters parameters(const GroupParameters& g) {
    return {g[Parameter::A], g[Parameter::B], g[Parameter::C]};
}

// A group's matrix with the row of every item's a, b and c (none for a
// parameter the model does not estimate), found once.
struct IndexedMatrix {
    const tables::CovarianceMatrix* matrix = nullptr;
    std::vector<std::array<std::optional<std::size_t>, 3>> rows;  // [item][a, b, c]

    IndexedMatrix(const tables::CovarianceMatrix& m, std::size_t items)
        : matrix(&m), rows(items) {
        for (std::size_t r = 0; r < m.entries.size(); ++r) {
            const tables::CovarianceEntry& e = m.entries[r];
            if (e.item < items) rows[e.item][static_cast<int>(e.parameter)] = r;
        }
    }
    double operator()(std::size_t i, Parameter p, std::size_t j, Parameter q) const {
        const auto& r = rows[i][static_cast<int>(p)];
        const auto& s = rows[j][static_cast<int>(q)];
        return r && s ? (*matrix)(*r, *s) : 0.0;
    }
};

// Entry (p, q) of an item's own 3 x 3 block.
double own_block(const ItemParameters& item, Parameter p, Parameter q) {
    using P = Parameter;
    const P cells[3][3] = {{P::VA, P::CAB, P::CAC}, {P::CAB, P::VB, P::CBC}, {P::CAC, P::CBC, P::VC}};
    return item[cells[static_cast<int>(p)][static_cast<int>(q)]];
}

}  // namespace

LinkedError linked_error(const linking::Settings& settings, const RunSettings& run,
                         const Groups& groups, const linking::Round& round) {
    LinkedError out;
    if (!run.VARCOV) return out;
    const std::vector<int>& anchors = round.anchors;
    const std::size_t n = anchors.size();
    out.anchors = n;
    const bool full = groups.reference_covariance && groups.focal_covariance;
    const GroupParameters* group[] = {&groups.reference, &groups.focal};
    if (full) {
        // An item's estimates against an anchor's, and the anchors' among
        // themselves, from the group's file.
        const std::size_t items = groups.items();
        for (const Group g : {Group::Reference, Group::Focal}) {
            const auto m = std::make_shared<IndexedMatrix>(
                g == Group::Reference ? *groups.reference_covariance : *groups.focal_covariance,
                items);
            (g == Group::Reference ? out.reference : out.focal) =
                [m, anchors](std::size_t i, Parameter p, std::size_t k, Parameter q) {
                    return (*m)(i, p, static_cast<std::size_t>(anchors[k] - 1), q);
                };
        }
    } else {
        // Each item's own block only: an item covaries with an anchor only
        // when it is that anchor.
        for (int g = 0; g < 2; ++g) {
            (g == 0 ? out.reference : out.focal) =
                [items = group[g], anchors](std::size_t i, Parameter p, std::size_t k,
                                            Parameter q) {
                    const auto item = static_cast<std::size_t>(anchors[k] - 1);
                    return item == i ? own_block(items->item(i), p, q) : 0.0;
                };
        }
    }
    // Entry (group, anchor, parameter) of the anchor vector linking_error.hpp
    // numbers; nothing between the groups, which are calibrated separately.
    const linking::ParameterCovariance anchor_covariance =
        [&out, n, anchors](std::size_t i, std::size_t j) -> double {
        if ((i < 3 * n) != (j < 3 * n)) return 0.0;
        const linking::ItemAnchorCovariance& c = i < 3 * n ? out.reference : out.focal;
        const std::size_t k = (i % (3 * n)) / 3, l = (j % (3 * n)) / 3;
        return c(static_cast<std::size_t>(anchors[k] - 1), static_cast<Parameter>(i % 3), l,
                 static_cast<Parameter>(j % 3));
    };
    const linking::AnchorParameters anchor_values = linking::anchor_parameters(
        run.model, parameters(groups.reference), parameters(groups.focal), anchors);
    const bool curve = settings.method == linking::Method::Haebara ||
                       settings.method == linking::Method::StockingLord;
    try {
        out.covariance = linking::linking_error(
            settings.method, run.model, static_cast<double>(run.D), anchor_values, round.A,
            round.K, curve ? linking::quadrature(settings.criterion) : linking::Quadrature{},
            settings.criterion.symmetric, anchor_covariance);
    } catch (const linking::Error&) {
        return out;
    }
    out.error = linking::ConstantsError{std::sqrt(out.covariance.var_A),
                                        std::sqrt(out.covariance.var_K),
                                        out.covariance.cov_AK, full};
    return out;
}

}  // namespace torvex::batch
