#include "polytomous/dfit.hpp"

#include <limits>

namespace torvex {

void polytomous_differences(const PolytomousSettings& s, const AbilityPoints& points,
                            const PolytomousPair& pair, std::span<double> differences) {
    const FamilyInfo& family = s.info();
    for (std::size_t q = 0; q < points.size(); ++q)
        differences[q] = -score_gap(family, s.D, pair, points.theta[q]);
}

DfitItem polytomous_dfit_item(const PolytomousSettings& s, const AbilityPoints& points,
                              const PolytomousPair& pair, std::vector<double>& scratch) {
    if (!check_pair(s.info(), pair.reference, pair.focal).good()) {
        DfitItem out;
        out.ncdif = out.signed_difference = out.unsigned_difference = Status::NotANumber;
        out.NCDIF = out.SIGNED = out.UNSIGNED = std::numeric_limits<float>::quiet_NaN();
        return out;
    }
    scratch.resize(points.size());
    polytomous_differences(s, points, pair, scratch);
    return dfit_item(points, scratch);
}

}  // namespace torvex
