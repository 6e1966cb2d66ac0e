// One item's indices through the core: a two-parameter item with sampling
// variances in both groups, the focal group put on the reference scale with
// A = 1.1 and K = -0.2, the closed areas over -3..3.
#include <cstdio>

#include "common/status.hpp"
#include "indices/closed_areas.hpp"
#include "indices/exact_areas.hpp"
#include "indices/lord.hpp"

using torvex::Parameter, torvex::status_name;

torvex::ItemParameters item(float a, float b, float va, float vb, float cab) {
    torvex::ItemParameters p;
    p[Parameter::A] = a;
    p[Parameter::B] = b;
    p[Parameter::VA] = va;
    p[Parameter::VB] = vb;
    p[Parameter::CAB] = cab;
    return p;
}

int main() {
    const torvex::RunSettings run{.model = torvex::ModelKind::TwoParameter, .VARCOV = true,
                                  .D = 1.703f, .equating = {1.1f, -0.2f},
                                  .THETA1 = -3.0f, .THETA2 = 3.0f};
    const torvex::ItemParameters reference = item(1.2f, 0.3f, 0.010f, 0.020f, 0.003f);
    const torvex::ItemParameters focal = item(0.9f, 0.6f, 0.012f, 0.025f, 0.004f);

    const torvex::LordChiSquare chi = torvex::lord_chi_square(run, reference, focal);
    const torvex::ExactAreas exact = torvex::exact_areas(run, reference, focal);
    const torvex::ClosedAreas closed = torvex::closed_areas(run, reference, focal);
    std::printf("CHI %g p %g %s\n", chi.CHI, chi.PCHI, status_name(chi.status));
    std::printf("ESA %g Z %g p %g %s\n", exact.ESA, exact.ZESA, exact.PESA,
                status_name(exact.esa));
    std::printf("EUA %g %s\n", exact.EUA, status_name(exact.eua));
    std::printf("H %g Z %g p %g %s\n", exact.H, exact.ZH, exact.PH, status_name(exact.h));
    std::printf("CSA %g %s\nCUA %g %s\n", closed.CSA, status_name(closed.csa), closed.CUA,
                status_name(closed.cua));
}
