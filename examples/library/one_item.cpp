// One item's indices through the core: a 2PL item with sampling variances,
// the focal group put on the reference scale by A = 1.1, K = -0.2.
#include <cstdio>

#include "indices/closed_areas.hpp"
#include "indices/exact_areas.hpp"
#include "indices/lord.hpp"

int main() {
    using namespace torvex;
    const RunSettings run{.model = ModelKind::TwoParameter, .has_matrices = true, .D = 1.703f,
                          .equating = {1.1f, -0.2f}, .theta_low = -3.0f, .theta_high = 3.0f};
    // a, b, c, var(a), var(b), var(c), cov(a,b), cov(a,c), cov(b,c)
    const ItemParameters reference{{1.2f, 0.3f, 0, 0.010f, 0.020f, 0, 0.003f, 0, 0}};
    const ItemParameters focal{{0.9f, 0.6f, 0, 0.012f, 0.025f, 0, 0.004f, 0, 0}};
    const LordChiSquare chi = lord_chi_square(run, reference, focal);
    const ExactAreas e = exact_areas(run, reference, focal);
    const ClosedAreas c = closed_areas(run, reference, focal);
    std::printf("CHI %g p %g %s\n", chi.chi_square, chi.chi_square_p, status_name(chi.status));
    std::printf("ESA %g Z %g p %g %s\n", e.signed_area, e.signed_area_z, e.signed_area_p,
                status_name(e.esa));
    std::printf("EUA %g %s\n", e.unsigned_area, status_name(e.eua));
    std::printf("H %g Z %g p %g %s\n", e.h_statistic, e.h_z, e.h_p, status_name(e.h));
    std::printf("CSA %g %s\nCUA %g %s\n", c.closed_signed_area, status_name(c.csa),
                c.closed_unsigned_area, status_name(c.cua));
}
