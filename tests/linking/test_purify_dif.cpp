// Purification on data made for it: a focal form on a known scale, with DIF
// put into three items, flagged by Lord's chi-square with Holm's adjustment.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "adjust/adjust.hpp"
#include "support/group_columns.hpp"
#include "driver/calls.hpp"
#include "linking/methods.hpp"
#include "linking/purify.hpp"
#include "support/capture.hpp"

namespace torvex::linking {
namespace {

constexpr double A0 = 1.25, K0 = -0.3;  // the focal form's true constants
const std::vector<int> DIF_ITEMS{12, 47, 83};

// The reference group is the hundred two-parameter items of an example, with
// their variances; the focal group holds the same items on the scale given
// by A0 and K0 (a = a*A0, b = (b* - K0)/A0), with small differences of
// estimation, and with uniform DIF in three items.
struct DifForms {
    testing::GroupColumns Y, X;
    DifForms() {
        std::ifstream in(TORVEX_SOURCE_DIR "/examples/twopl_varcov_100/grade4.par");
        std::string line;
        std::getline(in, line);  // header
        float a, b, va, cab, vb;
        while (in >> a >> b >> va >> cab >> vb) {
            Y.A.push_back(a);
            Y.B.push_back(b);
            Y.VA.push_back(va);
            Y.CAB.push_back(cab);
            Y.VB.push_back(vb);
        }
        const std::size_t n = Y.A.size();
        for (std::size_t j = 0; j < n; ++j) {
            const double ea = 0.01 * std::sin(7.0 * j), eb = 0.02 * std::cos(5.0 * j);
            double b2 = (Y.B[j] - K0) / A0 + eb;
            for (int item : DIF_ITEMS) {
                if (static_cast<std::size_t>(item) == j + 1) b2 += 1.2 / A0;  // +1.2 on Y's scale
            }
            X.A.push_back(static_cast<float>(Y.A[j] * A0 * (1.0 + ea)));
            X.B.push_back(static_cast<float>(b2));
            X.VA.push_back(static_cast<float>(Y.VA[j] * A0 * A0));
            X.VB.push_back(static_cast<float>(Y.VB[j] / (A0 * A0)));
            X.CAB.push_back(Y.CAB[j]);
        }
        for (testing::GroupColumns* g : {&Y, &X}) {
            for (auto* column : {&g->C, &g->VC, &g->CAC, &g->CBC}) column->assign(n, 0.0f);
        }
    }
    int size() const { return static_cast<int>(Y.A.size()); }
    GroupParameters reference() const { return {Y.A, Y.B, Y.C}; }
    GroupParameters focal() const { return {X.A, X.B, X.C}; }
};

struct Run {
    std::int32_t NPAR = 2;
    bool FIXC = false;
    std::int32_t NITEM = 0;
    float A = 1.0f, K = 0.0f;
};

// The items whose Lord's chi-square, Holm-adjusted over all items, falls
// below .05 with the stored constants A and K.
std::vector<int> flag_by_lord(const DifForms& forms, float A, float K) {
    Run run;
    run.NITEM = forms.size();
    run.A = A;
    run.K = K;
    // An item the step passes over (a summed matrix that is not positive)
    // keeps the NaN and has no p-value: it is no member of the family.
    const float unwritten = std::nanf("");
    struct {
        std::vector<float> CHI, PCHI;
    } r{std::vector<float>(run.NITEM, unwritten), std::vector<float>(run.NITEM, unwritten)};
    {
        testing::ConsoleCapture console;  // the step's console messages
        calls::lordcs(run, forms.Y, forms.X, r);
    }
    std::vector<bool> computed;
    for (float p : r.PCHI) computed.push_back(!std::isnan(p));
    const outcome::PFamily f = adjust::family(r.PCHI, computed, Adjustment::Holm, 0.05);
    std::vector<int> flagged;
    for (int i = 0; i < run.NITEM; ++i) {
        if (f.flagged[i]) flagged.push_back(i + 1);
    }
    return flagged;
}

TEST(Purify, FindsTheDifItemsAndRecoversTheScale) {
    const DifForms forms;
    ASSERT_EQ(forms.size(), 100);
    std::vector<int> all, clean;
    for (int i = 1; i <= forms.size(); ++i) {
        all.push_back(i);
        if (std::find(DIF_ITEMS.begin(), DIF_ITEMS.end(), i) == DIF_ITEMS.end()) clean.push_back(i);
    }
    const FlagItems flag = [&](float A, float K, Round&) { return flag_by_lord(forms, A, K); };
    for (Method method : {Method::MeanMean, Method::MeanSigma, Method::Haebara,
                          Method::StockingLord}) {
        Settings settings;
        settings.method = method;
        const Record single = link_items(settings, ModelKind::TwoParameter, 1.7,
                                         forms.reference(), forms.focal(), all, flag);
        settings.purify.enabled = true;
        const Record purified = link_items(settings, ModelKind::TwoParameter, 1.7,
                                           forms.reference(), forms.focal(), all, flag);
        // What the data allow: the constants of the items without DIF.
        const Constants truth =
            link(method, ModelKind::TwoParameter, 1.7,
                 anchor_parameters(ModelKind::TwoParameter, forms.reference(), forms.focal(), clean),
                 {});

        const Round& first = single.rounds.front();
        const Round& last = purified.rounds.back();
        EXPECT_TRUE(purified.settled);
        EXPECT_EQ(last.flagged, DIF_ITEMS);
        EXPECT_EQ(last.anchors, clean);
        EXPECT_EQ(last.A, truth.A);
        EXPECT_EQ(last.K, truth.K);
        EXPECT_NEAR(last.A, A0, 0.002);
        EXPECT_NEAR(last.K, K0, 0.002);
        // One linking over all items is pulled towards the DIF.
        EXPECT_GT(std::fabs(first.K - K0), 0.03);
    }
}

}  // namespace
}  // namespace torvex::linking
