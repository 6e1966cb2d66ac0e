// Polytomous items in a batch run, through the in-memory entry the R
// package uses: a graded or partial credit item of two categories is the
// two-parameter item, index by index and with the linking-aware tests;
// tables that cannot be compared are refused with the item and the value.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "outcome/fields.hpp"
#include "run/in_memory.hpp"
#include "tables/frame.hpp"
#include "support/frame_columns.hpp"

namespace torvex::batch {
namespace {

using tables::Frame;
using tables::FrameColumn;

using testing::numbers;
using testing::texts;

// Six anchors and six studied items of the two-parameter model, with
// their matrices; among the studied ones a shift of location (curves that
// do not cross), of slope (one crossing) and of both.
struct Bank {
    std::vector<std::string> labels{"D1", "D2", "D3", "D4", "D5", "D6",
                                    "X1", "X2", "X3", "X4", "X5", "X6"};
    std::vector<double> a, b, va, cab, vb;
};

Bank bank(int group) {
    Bank k;
    const double a[] = {1.2, 0.8, 1.5, 1.0, 0.9, 1.3, 1.1, 0.7, 1.6, 1.0, 1.4, 0.9};
    const double b[] = {-1.0, -0.3, 0.2, 0.8, 1.4, -1.6, 0.0, 0.5, -0.7, 1.1, -0.2, 0.3};
    // The focal group on its own scale (A = 1.1, K = -0.2), with DIF in
    // X1 (location), X2 (slope) and X5 (both) by much, the others by
    // little.  (Curves that all but coincide have an unsigned area the
    // closed form gives and the quadrature calls beyond_precision.)
    const double dif_b[] = {0, 0, 0, 0, 0, 0, 0.4, 0.05, -0.1, 0.15, -0.3, 0.2};
    const double dif_a[] = {1, 1, 1, 1, 1, 1, 1, 1.5, 1.1, 0.9, 0.7, 1};
    for (int i = 0; i < 12; ++i) {
        const double ai = group == 0 ? a[i] : a[i] * dif_a[i] * 1.1;
        const double bi = group == 0 ? b[i] : (b[i] + dif_b[i] + 0.2) / 1.1;
        k.a.push_back(ai);
        k.b.push_back(bi);
        k.va.push_back(0.01 + 0.002 * i);
        k.cab.push_back(-0.002 + 0.0003 * i);
        k.vb.push_back(0.012 + 0.001 * i);
    }
    return k;
}

// The bank as the two-parameter table, or with the studied items as
// two-category items of `model` (a, b1 and their matrix in the numbered
// columns).
Frame frame(int group, const char* model) {
    const Bank k = bank(group);
    Frame f;
    f.name = group == 0 ? "reference" : "focal";
    f.rows = k.labels.size();
    f.columns.push_back(texts("label", k.labels));
    if (model == nullptr) {
        for (auto [name, v] : {std::pair{"a", &k.a}, {"b", &k.b}, {"var_a", &k.va},
                               {"cov_ab", &k.cab}, {"var_b", &k.vb}})
            f.columns.push_back(numbers(name, *v));
        return f;
    }
    std::vector<std::string> models(12, "2PL");
    std::vector<double> b = k.b, cab = k.cab, vb = k.vb, b1 = k.b, cab1 = k.cab, vb1 = k.vb;
    for (int i = 0; i < 12; ++i) {
        const bool studied = i >= 6;
        if (studied) {
            models[static_cast<std::size_t>(i)] = model;
            b[static_cast<std::size_t>(i)] = cab[static_cast<std::size_t>(i)] =
                vb[static_cast<std::size_t>(i)] = NAN;
        } else {
            b1[static_cast<std::size_t>(i)] = cab1[static_cast<std::size_t>(i)] =
                vb1[static_cast<std::size_t>(i)] = NAN;
        }
    }
    f.columns.push_back(texts("model", models));
    for (auto [name, v] : {std::pair{"a", &k.a}, {"b", &b}, {"var_a", &k.va}, {"cov_ab", &cab},
                           {"var_b", &vb}, {"b1", &b1}, {"cov_ab1", &cab1}, {"var_b1", &vb1}})
        f.columns.push_back(numbers(name, *v));
    return f;
}

const std::vector<std::string> LINKED{"model.parameters=2", "model.metric=logistic",
                                      "model.matrices=true", "replication.draws=100",
                                      "replication.relink=true", "linking.method=stocking-lord",
                                      "linking.anchors=[\"D1\",\"D2\",\"D3\",\"D4\",\"D5\",\"D6\"]"};

Computed run(const std::vector<std::string>& settings, const Frame& reference, const Frame& focal) {
    Computed c = compute_frames(settings, reference, focal);
    return c;
}

// Every item an anchor: the two-category items are linked as polytomous
// anchors beside the dichotomous ones.
const std::vector<std::string> ALL_ANCHORS{"model.parameters=2", "model.metric=logistic",
                                           "model.matrices=true", "linking.method=haebara"};

// Every item an anchor, and the replication's draws relinked over all of
// them: polytomous anchors drawn as their own replication draws them.
const std::vector<std::string> ALL_RELINKED{"model.parameters=2", "model.metric=logistic",
                                            "model.matrices=true", "replication.draws=100",
                                            "replication.relink=true", "linking.method=haebara"};

TEST(PolytomousRun, TwoCategoryItemsGiveTheTwoParameterFigures) {
    using R = outcome::ResultColumns;
    for (const std::vector<std::string>* settings : {&LINKED, &ALL_ANCHORS, &ALL_RELINKED}) {
    SCOPED_TRACE(settings->back());
    const Computed plain = run(*settings, frame(0, nullptr), frame(1, nullptr));
    ASSERT_TRUE(plain.outcome) << plain.faults.front().text();
    const outcome::Outcome& d = *plain.outcome;
    for (const char* model : {"GRM", "GPCM"}) {
        SCOPED_TRACE(model);
        const Computed poly = run(*settings, frame(0, model), frame(1, model));
        ASSERT_TRUE(poly.outcome) << poly.faults.front().text();
        const outcome::Outcome& p = *poly.outcome;
        ASSERT_TRUE(p.polytomous);
        EXPECT_NEAR(p.run.equating.A, d.run.equating.A, 2e-7 * d.run.equating.A);
        EXPECT_NEAR(p.run.equating.K, d.run.equating.K, 2e-7);
        EXPECT_NEAR(p.linking->error->se_A, d.linking->error->se_A, 1e-6 * d.linking->error->se_A);
        EXPECT_NEAR(p.linking->error->se_K, d.linking->error->se_K, 1e-6 * d.linking->error->se_K);
        const struct {
            std::vector<float> R::*column;
            Statistic statistic;
        } compared[] = {{&R::chi_square, Statistic::CHI},
                        {&R::chi_square_p, Statistic::CHI},
                        {&R::signed_area, Statistic::ESA},
                        {&R::signed_area_variance, Statistic::ESA},
                        {&R::signed_area_z, Statistic::ESA},
                        {&R::signed_area_p, Statistic::ESA},
                        {&R::unsigned_area, Statistic::EUA},
                        {&R::closed_signed_area, Statistic::CSA},
                        {&R::closed_unsigned_area, Statistic::CUA},
                        {&R::chi_square_linked, Statistic::CHI_LINKED},
                        {&R::chi_square_linked_p, Statistic::CHI_LINKED},
                        {&R::signed_area_linked_variance, Statistic::ESA_LINKED},
                        {&R::signed_area_linked_z, Statistic::ESA_LINKED},
                        {&R::NCDIF, Statistic::NCDIF},
                        {&R::CDIF, Statistic::CDIF},
                        {&R::SIGNED, Statistic::SIGNED_DIFFERENCE},
                        {&R::UNSIGNED, Statistic::UNSIGNED_DIFFERENCE}};
        for (std::size_t i = 6; i < 12; ++i) {
            EXPECT_TRUE(p.is_polytomous_item(i));
            for (const auto& c : compared) {
                ASSERT_EQ(outcome::status_of(p, i, c.statistic), outcome::status_of(d, i, c.statistic))
                    << "item " << i + 1 << " " << statistic_name(c.statistic);
                const double x = (d.results.*c.column)[i], y = (p.results.*c.column)[i];
                // Both stored in single precision, and the dichotomous
                // kernels round their intermediate quantities (the shift
                // A b2 + K - b1, a2 / A) as the dialogue does: equal within
                // a few units of the last place of the figure, or of the
                // parameters (about 1) whose difference a small figure is
                // (a wrong term would be far off; the unsigned areas are
                // integrated to 1e-10).
                EXPECT_NEAR(y, x, 1e-6 * std::max(std::fabs(x), 0.2))
                    << "item " << i + 1 << " " << statistic_name(c.statistic);
            }
            // The replication draws the same deviates, relinked over the
            // same anchors (dichotomous, or of both kinds).
            if (d.replication) {
                ASSERT_TRUE(p.replication);
                for (const replication::IndexInfo& info : outcome::replicated_indices(d)) {
                    const replication::IndexReplication& x = d.replication->items[i][info.index];
                    const replication::IndexReplication& y = p.replication->items[i][info.index];
                    if (info.index == replication::Index::H) continue;
                    EXPECT_EQ(y.status, x.status) << info.name;
                    EXPECT_EQ(y.p, x.p) << "item " << i + 1 << " " << info.name;
                }
            }
            // H and the ETS class have no polytomous form.
            EXPECT_EQ(outcome::status_of(p, i, Statistic::H), Status::NotForModel);
            EXPECT_EQ(outcome::status_of(d, i, Statistic::H), Status::Computed);
        }
        EXPECT_NEAR(p.dfit.DTF, d.dfit.DTF, 1e-6 * d.dfit.DTF);
        // The dichotomous anchors' figures are the same.
        for (std::size_t i = 0; i < 6; ++i)
            EXPECT_NEAR(p.results.chi_square[i], d.results.chi_square[i], 1e-6 * d.results.chi_square[i]);
    }
    }
}

// Purification over polytomous anchors flags and drops them as it does the
// same items under the two-parameter model: the same rounds, the same
// anchors and flags in each, the same constants.
TEST(PolytomousRun, PurificationDropsPolytomousAnchorsAsTwoParameterItems) {
    for (const char* statistic : {"chi-square", "z-esa-linked"}) {
        SCOPED_TRACE(statistic);
        std::vector<std::string> settings = ALL_ANCHORS;
        settings.push_back("linking.purify.enabled=true");
        // The bank's DIF is small beside its standard errors: a wide level
        // flags some items.
        settings.push_back("linking.purify.alpha=0.5");
        settings.push_back(std::string("linking.purify.statistic=\"") + statistic + "\"");
        const Computed plain = run(settings, frame(0, nullptr), frame(1, nullptr));
        ASSERT_TRUE(plain.outcome) << plain.faults.front().text();
        const linking::Record& d = *plain.outcome->linking;
        // Some studied item is flagged, so that a round drops it.
        ASSERT_GE(d.rounds.size(), 2u);
        ASSERT_FALSE(d.rounds.front().flagged.empty());
        EXPECT_GT(d.rounds.front().flagged.back(), 6);  // a polytomous one in the other runs
        for (const char* model : {"GRM", "GPCM"}) {
            SCOPED_TRACE(model);
            const Computed poly = run(settings, frame(0, model), frame(1, model));
            ASSERT_TRUE(poly.outcome) << poly.faults.front().text();
            const linking::Record& p = *poly.outcome->linking;
            ASSERT_EQ(p.rounds.size(), d.rounds.size());
            EXPECT_EQ(p.settled, d.settled);
            for (std::size_t r = 0; r < d.rounds.size(); ++r) {
                EXPECT_EQ(p.rounds[r].anchors, d.rounds[r].anchors) << "round " << r + 1;
                EXPECT_EQ(p.rounds[r].flagged, d.rounds[r].flagged) << "round " << r + 1;
                EXPECT_NEAR(p.rounds[r].A, d.rounds[r].A, 2e-7 * d.rounds[r].A);
                EXPECT_NEAR(p.rounds[r].K, d.rounds[r].K, 2e-7);
            }
            EXPECT_NEAR(p.error->se_A, d.error->se_A, 1e-6 * d.error->se_A);
        }
    }
}

// Partial credit (PCM) items are read with a = 1 (their a cells left out)
// and compared on their steps alone.
TEST(PolytomousRun, PartialCreditItemsHaveUnitSlopes) {
    Frame r = frame(0, "GPCM"), f = frame(1, "GPCM");
    for (Frame* g : {&r, &f}) {
        for (std::string& m : g->columns[1].texts)
            if (m == "GPCM") m = "pcm";
        for (std::size_t i = 6; i < 12; ++i) g->columns[2].numbers[i] = NAN;  // a left out
    }
    const Computed c = run({"model.parameters=2", "model.metric=logistic", "equating.a=1",
                            "equating.k=0"},
                           r, f);
    ASSERT_TRUE(c.outcome) << c.faults.front().text();
    const outcome::Outcome& o = *c.outcome;
    for (std::size_t i = 6; i < 12; ++i) {
        EXPECT_EQ(o.polytomous->reference[i].a, 1.0);
        EXPECT_EQ(o.polytomous->models[i], ItemModel::PartialCredit);
        // The signed area is the sum of the steps' differences.
        EXPECT_NEAR(o.results.signed_area[i],
                    o.polytomous->focal[i].b[0] - o.polytomous->reference[i].b[0], 1e-6);
    }
}

TEST(PolytomousRun, TablesThatCannotBeComparedAreRefusedWithTheItemAndValue) {
    const std::vector<std::string> given{"model.parameters=2", "model.metric=logistic",
                                         "model.matrices=true", "equating.a=1", "equating.k=0"};
    // Three-category graded items (b1, b2) for X1..X6.
    auto graded = [](int group) {
        Frame f = frame(group, "GRM");
        std::vector<double> b2(12, NAN), vb2(12, NAN), c12(12, NAN), ca2(12, NAN);
        for (std::size_t i = 6; i < 12; ++i) {
            b2[i] = f.columns[7].numbers[i] + 0.8;
            vb2[i] = 0.02;
            c12[i] = 0.004;
            ca2[i] = -0.001;
        }
        f.columns.push_back(numbers("b2", b2));
        f.columns.push_back(numbers("var_b2", vb2));
        f.columns.push_back(numbers("cov(b1,b2)", c12));
        f.columns.push_back(numbers("cov_ab2", ca2));
        return f;
    };
    const struct {
        const char* name;
        void (*change)(Frame& reference, Frame& focal);
        std::vector<std::string> settings;
        const char* message;
    } cases[] = {
        {"slope not above 0",
         [](Frame& r, Frame&) { r.columns[2].numbers[7] = -0.4; },
         {},
         "reference item 8 (\"X2\"): a is -0.4; a slope must be above 0"},
        {"thresholds not increasing",
         [](Frame&, Frame& f) { f.columns[7].numbers[8] = 5.0; },
         {},
         "focal item 9 (\"X3\"): the graded thresholds must increase, and b2 = "},
        {"categories differ",
         [](Frame&, Frame& f) {
             for (FrameColumn& c : f.columns)
                 if (c.name == "b2" || c.name == "var_b2" || c.name == "cov(b1,b2)" ||
                     c.name == "cov_ab2")
                     c.numbers[9] = NAN;
         },
         {},
         "item 10 (\"X4\"): the item has 3 categories in the reference group and 2 in the focal group"},
        {"a step missing before the last",
         [](Frame& r, Frame&) { r.columns[7].numbers[10] = NAN; },
         {},
         "reference item 11 (\"X5\"): b1 is missing while b2 is given"},
        {"no step columns",
         [](Frame& r, Frame&) { r.columns[1].texts[0] = "GRM"; },
         {},
         "reference item 1 (\"D1\"): a graded response item needs its step columns b1, b2"},
        {"a covariance left out",
         [](Frame&, Frame& f) { f.columns.back().numbers[11] = NAN; },
         {},
         "focal item 12 (\"X6\"): with matrices the covariance cov_ab2 is needed"},
        {"a word no model has",
         [](Frame& r, Frame&) { r.columns[1].texts[6] = "nominal"; },
         {},
         "the model \"nominal\" is none of 1PL, 2PL, 3PL, GRM, GPCM or PCM"},
        {"models differ between the groups",
         [](Frame&, Frame& f) { f.columns[1].texts[6] = "GPCM"; },
         {},
         "item 7 (\"X1\"): the model is GRM in the reference group and GPCM in the focal group"},
        {"another dichotomous model",
         [](Frame& r, Frame&) { r.columns[1].texts[0] = "3PL"; },
         {},
         "the model is 3PL, but the run's dichotomous items are 2PL"},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        Frame r = graded(0), f = graded(1);
        t.change(r, f);
        const Computed c = run(t.settings.empty() ? given : t.settings, r, f);
        ASSERT_FALSE(c.outcome);
        ASSERT_FALSE(c.faults.empty());
        std::string all;
        for (const Diagnostic& d : c.faults) all += d.text() + "\n";
        EXPECT_NE(all.find(t.message), std::string::npos) << all;
    }
    // The tables themselves are good.
    const Computed good = run(given, graded(0), graded(1));
    ASSERT_TRUE(good.outcome) << good.faults.front().text();
    EXPECT_EQ(good.outcome->polytomous->most_steps, 2);
}

}  // namespace
}  // namespace torvex::batch
