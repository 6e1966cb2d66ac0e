#include "run/linked.hpp"

#include <cmath>

#include "linking/anchors.hpp"
#include "linking/criterion.hpp"
#include "linking/error.hpp"

namespace torvex::batch {
namespace {

linking::GroupParameters parameters(const GroupParameters& g) {
    return {g[Parameter::A], g[Parameter::B], g[Parameter::C]};
}

}  // namespace

linking::GroupCovariance group_covariance(const std::optional<tables::CovarianceMatrix>& file,
                                          const GroupParameters& group, bool full) {
    linking::GroupCovariance c;
    const std::size_t items = group.items();
    if (full) {
        c.full = file->values;
        c.size = file->size();
        c.rows.resize(items);
        for (std::size_t r = 0; r < file->entries.size(); ++r) {
            const tables::CovarianceEntry& e = file->entries[r];
            if (e.item < items) c.rows[e.item][static_cast<std::size_t>(e.parameter)] = r;
        }
        return c;
    }
    using P = Parameter;
    const P cells[3][3] = {{P::VA, P::CAB, P::CAC}, {P::CAB, P::VB, P::CBC}, {P::CAC, P::CBC, P::VC}};
    c.blocks.resize(items);
    for (std::size_t i = 0; i < items; ++i) {
        const ItemParameters item = group.item(i);
        for (std::size_t p = 0; p < 3; ++p)
            for (std::size_t q = 0; q < 3; ++q) c.blocks[i][p][q] = item[cells[p][q]];
    }
    return c;
}

LinkedError linked_error(const linking::Settings& settings, const RunSettings& run,
                         const Groups& groups, const linking::Round& round) {
    LinkedError out;
    if (!run.has_matrices) return out;
    const bool full = groups.reference_covariance && groups.focal_covariance;
    const linking::AnchorParameters anchors = linking::anchor_parameters(
        run.model, parameters(groups.reference), parameters(groups.focal), round.anchors);
    const bool curve = settings.method == linking::Method::Haebara ||
                       settings.method == linking::Method::StockingLord;
    linking::LinkingJacobian jacobian;
    try {
        jacobian = linking::linking_jacobian(
            settings.method, run.model, static_cast<double>(run.D), anchors, round.A, round.K,
            curve ? linking::quadrature(settings.criterion) : linking::Quadrature{},
            settings.criterion.symmetric);
    } catch (const linking::Error&) {
        return out;
    }
    out.items = linking::items_linking(
        jacobian, round.anchors,
        group_covariance(groups.reference_covariance, groups.reference, full),
        group_covariance(groups.focal_covariance, groups.focal, full));
    const linking::LinkingError& e = out.items.error;
    out.error = linking::ConstantsError{std::sqrt(e.var_A), std::sqrt(e.var_K), e.cov_AK, full};
    return out;
}

}  // namespace torvex::batch
