// Polytomous items in a run of several focal groups, through the in-memory
// entry the R package uses: one focal group is the two-group run, output
// byte for byte, and its joint tests are the pair's; two-category graded
// and partial credit items in three groups are the two-parameter items,
// joint tests too; a category count that differs in one focal group is
// refused with the item and the group.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "csv/write_csv.hpp"
#include "csv/write_groups.hpp"
#include "json/write_json.hpp"
#include "run/in_memory.hpp"
#include "run/in_memory_groups.hpp"
#include "tables/frame.hpp"
#include "support/frame_columns.hpp"

namespace torvex::batch {
namespace {

using tables::Frame;
using tables::FrameColumn;

using testing::numbers;
using testing::texts;

// One item of a bank: its model ("2PL", "GRM", "GPCM") and the reference's
// a and b_1..b_m; each group carries it onto its own scale with DIF.
struct Item {
    const char* label;
    const char* model;
    double a;
    std::vector<double> b;
};

// Group g (0 the reference) of a bank: on the scale theta_g = (theta - K_g)
// / A_g with DIF of b shift[g][i] (every threshold) and a share slope[g][i];
// each item's matrix with a correlation of a with each b and among the b.
struct Scale {
    double A, K;
    std::vector<double> shift, slope;
};

Frame frame(const std::string& name, std::vector<Item> items, const Scale& s,
            int steps_of_x4 = 0) {
    const std::size_t n = items.size();
    // X4 (item 12) with another number of steps than the bank's.
    if (steps_of_x4 > 0) items[11].b.resize(static_cast<std::size_t>(steps_of_x4), items[11].b.back() + 0.5);
    std::size_t most = 1;
    for (const Item& it : items) most = std::max(most, it.b.size());
    std::vector<std::string> labels, models;
    std::vector<double> a(n), va(n);
    std::vector<std::vector<double>> b(most, std::vector<double>(n, NAN)),
        vb(most, std::vector<double>(n, NAN)), cab(most, std::vector<double>(n, NAN));
    bool any_polytomous = false;
    for (std::size_t i = 0; i < n; ++i) {
        const Item& it = items[i];
        labels.push_back(it.label);
        models.push_back(it.model);
        any_polytomous = any_polytomous || std::string(it.model) != "2PL";
        a[i] = it.a * s.A * s.slope[i];
        va[i] = 0.008 + 0.001 * static_cast<double>(i % 5);
        for (std::size_t k = 0; k < it.b.size(); ++k) {
            b[k][i] = (it.b[k] + s.shift[i] - s.K) / s.A;
            vb[k][i] = 0.01 + 0.002 * static_cast<double>(k) + 0.0005 * static_cast<double>(i % 3);
            cab[k][i] = -0.25 * std::sqrt(va[i] * vb[k][i]);
        }
    }
    Frame f;
    f.name = name;
    f.rows = n;
    f.columns.push_back(texts("label", labels));
    f.columns.push_back(texts("model", models));
    f.columns.push_back(numbers("a", a));
    f.columns.push_back(numbers("var_a", va));
    if (!any_polytomous) {
        f.columns.push_back(numbers("b", b[0]));
        f.columns.push_back(numbers("var_b", vb[0]));
        f.columns.push_back(numbers("cov_ab", cab[0]));
        return f;
    }
    // The two-parameter items' b in b, the polytomous items' in b1..bm.
    std::vector<double> b2pl(n, NAN), vb2pl(n, NAN), cab2pl(n, NAN);
    for (std::size_t i = 0; i < n; ++i)
        if (std::string(items[i].model) == "2PL") {
            b2pl[i] = b[0][i];
            vb2pl[i] = vb[0][i];
            cab2pl[i] = cab[0][i];
            b[0][i] = vb[0][i] = cab[0][i] = NAN;
        }
    f.columns.push_back(numbers("b", b2pl));
    f.columns.push_back(numbers("var_b", vb2pl));
    f.columns.push_back(numbers("cov_ab", cab2pl));
    for (std::size_t k = 0; k < most; ++k) {
        const char* names[][3] = {{"b1", "var_b1", "cov_ab1"}, {"b2", "var_b2", "cov_ab2"},
                                  {"b3", "var_b3", "cov_ab3"}, {"b4", "var_b4", "cov_ab4"}};
        f.columns.push_back(numbers(names[k][0], b[k]));
        f.columns.push_back(numbers(names[k][1], vb[k]));
        f.columns.push_back(numbers(names[k][2], cab[k]));
    }
    // cov(b_k, b_l) of a correlation of 0.3, where both exist.
    for (std::size_t k = 0; k < most; ++k)
        for (std::size_t l = k + 1; l < most; ++l) {
            std::vector<double> c(n, NAN);
            for (std::size_t i = 0; i < n; ++i)
                if (!std::isnan(vb[l][i])) c[i] = 0.3 * std::sqrt(vb[k][i] * vb[l][i]);
            std::ostringstream name;
            name << "cov_b" << k + 1 << "b" << l + 1;
            f.columns.push_back(numbers(name.str(), c));
        }
    return f;
}

// Eight two-parameter items and six studied ones: with `polytomous` the
// studied ones graded (four categories) and partial credit (three), else
// two-category items of `model` (or the two-parameter items themselves).
std::vector<Item> bank(bool polytomous, const char* model) {
    std::vector<Item> items{{"D1", "2PL", 1.2, {-1.0}}, {"D2", "2PL", 0.8, {-0.3}},
                            {"D3", "2PL", 1.5, {0.2}},  {"D4", "2PL", 1.0, {0.8}},
                            {"D5", "2PL", 0.9, {1.4}},  {"D6", "2PL", 1.3, {-1.6}},
                            {"D7", "2PL", 1.1, {0.5}},  {"D8", "2PL", 0.7, {-0.6}}};
    const double a[] = {1.1, 0.7, 1.6, 1.0, 1.4, 0.9};
    const double b[] = {0.0, 0.5, -0.7, 1.1, -0.2, 0.3};
    const char* labels[] = {"X1", "X2", "X3", "X4", "X5", "X6"};
    for (int i = 0; i < 6; ++i) {
        Item it{labels[i], model, a[i], {b[i]}};
        if (polytomous) {
            it.model = i < 3 ? "GRM" : "GPCM";
            it.b = i < 3 ? std::vector<double>{b[i] - 0.9, b[i], b[i] + 0.8}
                         : std::vector<double>{b[i] - 0.4, b[i] + 0.5};
        }
        items.push_back(it);
    }
    return items;
}

// The reference and three focal groups, each on its own scale, with DIF
// of location and slope in the studied items (a different pattern each).
Scale scale(int g) {
    Scale s{1.0, 0.0, std::vector<double>(14, 0.0), std::vector<double>(14, 1.0)};
    if (g == 0) return s;
    s.A = 0.9 + 0.1 * g;
    s.K = -0.3 + 0.2 * g;
    for (int i = 8; i < 14; ++i) {
        s.shift[static_cast<std::size_t>(i)] = 0.08 * ((i + g) % 4) - 0.1;
        s.slope[static_cast<std::size_t>(i)] = 1.0 + 0.06 * ((i * g) % 3) - 0.05;
    }
    s.shift[static_cast<std::size_t>(7 + g)] += 0.45;  // one item with much DIF per group
    return s;
}

const std::vector<std::string> HAEBARA{"model.parameters=2", "model.metric=logistic",
                                       "model.matrices=true", "linking.method=haebara"};
const std::vector<std::string> NAMED{"model.parameters=2", "model.metric=logistic",
                                     "model.matrices=true", "linking.method=mean-mean",
                                     "linking.anchors=[\"D1\",\"D2\",\"D3\",\"D4\",\"D5\",\"D6\",\"D7\",\"D8\"]"};
const std::vector<std::string> REPLICATED{"model.parameters=2", "model.metric=logistic",
                                          "model.matrices=true", "linking.method=stocking-lord",
                                          "replication.draws=50", "replication.relink=true"};

std::string csv_of(const outcome::Outcome& o) {
    std::ostringstream s;
    csv::write_csv(o, s);
    return s.str();
}

std::string json_of(const outcome::Outcome& o) {
    std::ostringstream s;
    json::write_json(o, s);
    return s.str();
}

TEST(PolytomousGroups, OneFocalGroupIsTheTwoGroupRun) {
    const std::vector<Item> items = bank(true, nullptr);
    const Frame reference = frame("reference", items, scale(0));
    const Frame focal = frame("focal", items, scale(1));
    for (const std::vector<std::string>* settings : {&HAEBARA, &NAMED, &REPLICATED}) {
        SCOPED_TRACE(settings->at(3));
        const Computed two = compute_frames(*settings, reference, focal);
        ASSERT_TRUE(two.outcome) << two.faults.front().text();
        const ComputedGroups several =
            compute_frame_groups(*settings, reference, nullptr, {{"focal", &focal, nullptr}});
        ASSERT_TRUE(several.outcome) << several.faults.front().text();
        const outcome::GroupsOutcome& g = *several.outcome;
        const outcome::Outcome& pair = g.pairs.front();
        // Every index, the parameters and the matrices as written.
        EXPECT_EQ(csv_of(pair), csv_of(*two.outcome));
        EXPECT_EQ(json_of(pair), json_of(*two.outcome));
        // The long CSV is the two-group CSV with the group's name first.
        std::ostringstream long_csv;
        csv::write_groups_csv(g, long_csv);
        std::string expected;
        std::istringstream lines(csv_of(*two.outcome));
        bool header = true;
        for (std::string line; std::getline(lines, line); header = false)
            expected.append(header ? "group," : "focal,").append(line).append("\n");
        EXPECT_EQ(long_csv.str(), expected);
        // The joint tests over one group are the pair's tests.
        const outcome::ResultColumns& r = two.outcome->results;
        ASSERT_EQ(g.joint.size(), 14u);
        for (std::size_t i = 8; i < 14; ++i) {
            SCOPED_TRACE(g.joint[i].label);
            const outcome::JointItem& j = g.joint[i];
            EXPECT_EQ(j.wald.status, Status::Computed);
            EXPECT_EQ(j.wald.statistic, r.chi_square[i]);
            EXPECT_EQ(j.wald.p_value, r.chi_square_p[i]);
            EXPECT_EQ(j.wald.df, i < 11 ? 4 : 3);
            EXPECT_EQ(j.wald_linked.statistic, r.chi_square_linked[i]);
            EXPECT_EQ(j.wald_linked.p_value, r.chi_square_linked_p[i]);
            EXPECT_EQ(j.area.p_value, r.signed_area_p[i]);
            EXPECT_FLOAT_EQ(j.area.statistic, r.signed_area_z[i] * r.signed_area_z[i]);
            EXPECT_EQ(j.area_linked.p_value, r.signed_area_linked_p[i]);
            EXPECT_FLOAT_EQ(j.area_linked.statistic, r.signed_area_linked_z[i] * r.signed_area_linked_z[i]);
        }
    }
}

TEST(PolytomousGroups, TwoCategoryItemsInThreeGroupsAreTwoParameterItems) {
    std::vector<Frame> plain, poly[2];
    const char* models[] = {"GRM", "GPCM"};
    for (int g = 0; g < 4; ++g) {
        const std::string name = g == 0 ? "reference" : "focal" + std::to_string(g);
        plain.push_back(frame(name, bank(false, "2PL"), scale(g)));
        for (int m = 0; m < 2; ++m) poly[m].push_back(frame(name, bank(false, models[m]), scale(g)));
    }
    auto focals = [](const std::vector<Frame>& f) {
        return std::vector<FocalFrame>{{"one", &f[1], nullptr}, {"two", &f[2], nullptr},
                                       {"three", &f[3], nullptr}};
    };
    for (const std::vector<std::string>* settings : {&HAEBARA, &NAMED}) {
        SCOPED_TRACE(settings->at(3));
        const ComputedGroups d = compute_frame_groups(*settings, plain[0], nullptr, focals(plain));
        ASSERT_TRUE(d.outcome) << d.faults.front().text();
        for (int m = 0; m < 2; ++m) {
            SCOPED_TRACE(models[m]);
            const ComputedGroups p = compute_frame_groups(*settings, poly[m][0], nullptr, focals(poly[m]));
            ASSERT_TRUE(p.outcome) << p.faults.front().text();
            ASSERT_TRUE(p.outcome->pairs[0].polytomous);
            EXPECT_TRUE(p.outcome->pairs[0].is_polytomous_item(8));
            ASSERT_TRUE(d.outcome->linked && p.outcome->linked);
            // The constants' covariance across the groups.
            const std::vector<double>& x = d.outcome->constants_covariance;
            const std::vector<double>& y = p.outcome->constants_covariance;
            ASSERT_EQ(x.size(), 36u);
            ASSERT_EQ(y.size(), 36u);
            for (std::size_t e = 0; e < x.size(); ++e)
                EXPECT_NEAR(y[e], x[e], 1e-9 * std::fabs(x[e]) + 1e-15) << "entry " << e;
            for (std::size_t i = 0; i < 14; ++i) {
                const outcome::JointItem& a = d.outcome->joint[i];
                const outcome::JointItem& b = p.outcome->joint[i];
                SCOPED_TRACE(a.label);
                for (auto test : {&outcome::JointItem::wald, &outcome::JointItem::wald_linked,
                                  &outcome::JointItem::area, &outcome::JointItem::area_linked}) {
                    ASSERT_EQ((b.*test).status, Status::Computed);
                    ASSERT_EQ((b.*test).status, (a.*test).status);
                    EXPECT_EQ((b.*test).df, (a.*test).df);
                    // Stored in single precision, from parameters the
                    // dichotomous kernels round to single precision on the
                    // way (A b + K, a / A): within a few units of the last
                    // place.
                    EXPECT_NEAR((b.*test).statistic, (a.*test).statistic,
                                2e-6 * std::max((a.*test).statistic, 1.0f));
                    EXPECT_NEAR((b.*test).p_value, (a.*test).p_value, 2e-6);
                }
            }
        }
    }
}

// A focal group that lacks the items of most categories: the long CSV's
// rows all have the header's cells, each item's b_k where it has them.
TEST(PolytomousGroups, EveryGroupWritesTheTestsStepColumns) {
    const std::vector<Item> items = bank(true, nullptr);
    std::vector<Item> fewer;
    for (const Item& it : items)
        if (std::string(it.model) != "GRM") fewer.push_back(it);
    const Frame reference = frame("reference", items, scale(0));
    Scale s1 = scale(1);
    s1.shift.resize(fewer.size());
    s1.slope.resize(fewer.size());
    const Frame one = frame("one", fewer, s1);
    const Frame two = frame("two", items, scale(2));
    std::vector<std::string> settings = NAMED;
    settings.push_back("match=common");
    const ComputedGroups run = compute_frame_groups(
        settings, reference, nullptr, {{"one", &one, nullptr}, {"two", &two, nullptr}});
    ASSERT_TRUE(run.outcome) << run.faults.front().text();
    EXPECT_EQ(run.outcome->joint[8].groups, 1);  // X1, in "two" alone
    EXPECT_EQ(run.outcome->joint[8].wald.df, 4);
    EXPECT_EQ(run.outcome->joint[11].wald.df, 6);
    std::ostringstream text;
    csv::write_groups_csv(*run.outcome, text);
    std::istringstream lines(text.str());
    std::string header;
    std::getline(lines, header);
    EXPECT_NE(header.find(",reference_b3,"), std::string::npos);
    std::size_t rows = 0;
    for (std::string line; std::getline(lines, line); ++rows)
        EXPECT_EQ(std::count(line.begin(), line.end(), ','), std::count(header.begin(), header.end(), ','))
            << line;
    EXPECT_EQ(rows, 11u + 14u);
}

TEST(PolytomousGroups, ACategoryCountDifferingInOneFocalGroupIsRefusedNamingIt) {
    const std::vector<Item> items = bank(true, nullptr);
    const Frame reference = frame("reference", items, scale(0));
    const Frame one = frame("one.csv", items, scale(1));
    const Frame two = frame("two.csv", items, scale(2), 4);  // X4: five categories, not three
    const ComputedGroups run = compute_frame_groups(
        HAEBARA, reference, nullptr, {{"one", &one, nullptr}, {"two", &two, nullptr}});
    ASSERT_FALSE(run.outcome);
    ASSERT_EQ(run.faults.size(), 1u);
    const std::string text = run.faults.front().text();
    EXPECT_NE(text.find("item 12 (\"X4\"): the item has 3 categories in the reference group and 5 "
                        "in the focal group \"two\""),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("two.csv"), std::string::npos) << text;
}

}  // namespace
}  // namespace torvex::batch
