#include "linking/item_linking.hpp"

namespace torvex::linking {

LinkingCovariance item_linking(const LinkingError& error, std::size_t anchors, std::size_t item,
                               const ItemAnchorCovariance& reference,
                               const ItemAnchorCovariance& focal) {
    LinkingCovariance c;
    c.var_A = error.var_A;
    c.var_K = error.var_K;
    c.cov_AK = error.cov_AK;
    const LinkingJacobian& J = error.jacobian;
    constexpr Parameter ABC[] = {Parameter::A, Parameter::B, Parameter::C};
    for (const Group g : {Group::Reference, Group::Focal}) {
        const ItemAnchorCovariance& cov = g == Group::Reference ? reference : focal;
        double (&out)[3][2] = g == Group::Reference ? c.reference : c.focal;
        for (std::size_t k = 0; k < anchors; ++k) {
            for (const Parameter q : ABC) {
                const std::size_t e = parameter_index(anchors, g, k, q);
                // Entries that move neither A nor K add nothing.
                if (J.dA[e] == 0.0 && J.dK[e] == 0.0) continue;
                for (int p = 0; p < 3; ++p) {
                    const double s = cov(item, ABC[p], k, q);
                    out[p][0] += s * J.dA[e];
                    out[p][1] += s * J.dK[e];
                }
            }
        }
    }
    return c;
}

}  // namespace torvex::linking
