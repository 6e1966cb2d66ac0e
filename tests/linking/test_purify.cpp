// Purification: the loop over rounds, and the statistic that flags.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "linking/check_settings.hpp"
#include "linking/error.hpp"
#include "linking/methods.hpp"
#include "linking/purify.hpp"
#include "numeric/single.hpp"

namespace torvex::linking {
namespace {

// Six two-parameter items; the focal form is the reference one moved by
// A = 1.2, K = 0.1 with small differences, so every round links.
struct SixItems {
    std::vector<float> aY{0.8f, 1.0f, 1.2f, 0.9f, 1.5f, 0.7f};
    std::vector<float> bY{-1.5f, -0.5f, 0.0f, 0.4f, 1.0f, 1.8f};
    // The empty column stands in for c, which the two-parameter model does not use.
    std::vector<float> aX, bX, none;
    SixItems() {
        for (std::size_t j = 0; j < aY.size(); ++j) {
            // For the second item this gives a = 1.0 * 1.2 + 0.01 = 1.21 and b = (-0.5 - 0.1) /
            // 1.2 + 0.02 = -0.48. Without the small additions each subset of items would link to
            // nearly the same constants, and a round that used the wrong anchors could go
            // unnoticed.
            aX.push_back(aY[j] * 1.2f + 0.01f * static_cast<float>(j));
            bX.push_back((bY[j] - 0.1f) / 1.2f + 0.02f * static_cast<float>(j % 2));
        }
    }
    GroupParameters reference() const { return {aY, bY, none}; }
    GroupParameters focal() const { return {aX, bX, none}; }
};

TEST(Purify, Rounds) {
    struct Case {
        const char* what;
        bool purify;
        int max_rounds;
        std::vector<int> anchors;
        std::vector<std::vector<int>> flags;  // what each call of the callback returns
        int rounds;
        bool settled;
    };
    // A run settles when a round flags the same set as the round before, in whatever order: {3, 2}
    // and then {2, 3} settles in round 3. Flagging nothing in the first round settles at once,
    // since the anchors would not change. The cycle stops in round 3 because {2} was seen in round
    // 1, but it is not settled. Flags outside the anchors still need a second round to repeat.
    // Without purification the single round counts as settled.
    const std::vector<Case> cases = {
        {"no purification", false, 10, {1, 2, 3, 4, 5, 6}, {{2}}, 1, true},
        {"nothing flagged", true, 10, {1, 2, 3, 4, 5, 6}, {{}}, 1, true},
        {"same set twice", true, 10, {1, 2, 3, 4, 5, 6}, {{2}, {2}}, 2, true},
        {"a growing set", true, 10, {1, 2, 3, 4, 5, 6}, {{2}, {3, 2}, {2, 3}}, 3, true},
        {"a cycle", true, 10, {1, 2, 3, 4, 5, 6}, {{2}, {3}, {2}}, 3, false},
        {"out of rounds", true, 2, {1, 2, 3, 4, 5, 6}, {{1}, {2}}, 2, false},
        {"flags outside the anchors", true, 10, {1, 2, 3, 4}, {{5, 6}, {6, 5}}, 2, true},
    };
    const SixItems items;
    for (const Case& c : cases) {
        Settings settings;
        settings.method = Method::MeanSigma;
        settings.purify.enabled = c.purify;
        settings.purify.max_rounds = c.max_rounds;
        std::size_t call = 0;
        std::vector<std::pair<float, float>> seen;
        const auto flag = [&](float A, float K, Round&) {
            seen.emplace_back(A, K);
            // The at() throws if the callback is called more often than the case has flag sets, so
            // an extra round cannot pass unseen.
            return c.flags.at(call++);
        };
        const Record record =
            link_items(settings, ModelKind::TwoParameter, 1.7, items.reference(), items.focal(),
                       c.anchors, flag);
        // An ASSERT, because the loop below indexes the case's flags and the recorded calls by
        // round.
        ASSERT_EQ(record.rounds.size(), static_cast<std::size_t>(c.rounds)) << c.what;
        EXPECT_EQ(record.settled, c.settled) << c.what;
        std::vector<int> taken_out;  // by the previous round
        for (std::size_t r = 0; r < record.rounds.size(); ++r) {
            const Round& round = record.rounds[r];
            // Each round links on the original anchors without what the
            // previous round flagged, and flags with the stored constants.
            std::vector<int> expected;
            // Starting from the original anchors lets an item come back. In the cycle, round 2
            // leaves out item 2 and flags item 3, so round 3 leaves out item 3 and has item 2
            // again.
            for (int item : c.anchors) {
                if (std::find(taken_out.begin(), taken_out.end(), item) == taken_out.end()) {
                    expected.push_back(item);
                }
            }
            EXPECT_EQ(round.anchors, expected) << c.what << ", round " << r + 1;
            const Constants direct =
                link(Method::MeanSigma, ModelKind::TwoParameter, 1.7,
                     anchor_parameters(ModelKind::TwoParameter, items.reference(), items.focal(),
                                       expected),
                     {});
            // Exact equality is right here: the same computation on the same anchors must give the
            // same bits.
            EXPECT_EQ(round.A, direct.A);
            EXPECT_EQ(round.K, direct.K);
            // The record keeps A and K in double precision, while the callback gets them rounded
            // to single.
            EXPECT_EQ(seen[r].first, to_single(round.A));
            EXPECT_EQ(seen[r].second, to_single(round.K));
            // The record holds the flagged items in ascending order, whatever order the callback
            // returned them in.
            std::vector<int> sorted = c.flags[r];
            std::sort(sorted.begin(), sorted.end());
            EXPECT_EQ(round.flagged, sorted);
            taken_out = sorted;
        }
    }
}

TEST(Purify, TooFewAnchorsLeft) {
    const SixItems items;
    Settings settings;
    settings.method = Method::Haebara;
    settings.purify.enabled = true;
    // Flagging items 5 and 6 leaves item 2 alone for the second round, and one anchor is too few
    // for Haebara.
    const std::vector<int> anchors{2, 5, 6};
    try {
        link_items(settings, ModelKind::TwoParameter, 1.7, items.reference(), items.focal(),
                   anchors, [](float, float, Round&) { return std::vector<int>{5, 6}; });
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.fault(), Fault::TooFewAnchors);
        // The message must say that purification used up the anchors, since the three given at the
        // start were enough.
        EXPECT_NE(std::string(e.what()).find("after purification round 1"), std::string::npos)
            << e.what();
    }
}

// The one check of the settings: the statistic purification uses, or the
// key of the setting at fault.
TEST(CheckSettings, StatisticAndFaultyKey) {
    using S = FlagStatistic;
    const std::optional<S> unset;
    const ModelKind one = ModelKind::OneParameter, two = ModelKind::TwoParameter,
                    free_c = ModelKind::ThreeParameterFreeC;
    struct Case {
        std::optional<S> statistic;
        std::optional<double> threshold;
        ModelKind model;
        bool matrices;
        std::optional<S> chosen;  // none: a fault of `key`
        const char* key = "";
    };
    // With no statistic named, Lord's chi-square is taken. It needs the matrices, and without them
    // the fault goes to the enabled key, as there is no statistic setting to blame. A named
    // statistic that does not fit the model or lacks its matrices is a fault of the statistic key.
    // Cua and Eua do without matrices but need a threshold above zero: none, 0.0 and -0.1 are all
    // refused. Under the free-c model Cua is accepted and Eua is not.
    const std::vector<Case> cases = {
        {unset, {}, two, true, S::LordChiSquare},
        {unset, {}, two, false, {}, "linking.purify.enabled"},
        {unset, 0.2, two, false, {}, "linking.purify.enabled"},
        {S::ZEsa, {}, two, true, S::ZEsa},
        {S::ZEsa, {}, free_c, true, {}, "linking.purify.statistic"},
        {S::ZH, {}, one, true, {}, "linking.purify.statistic"},
        {S::ZH, {}, two, false, {}, "linking.purify.statistic"},
        {S::Cua, 0.2, free_c, false, S::Cua},
        {S::Cua, {}, two, false, {}, "linking.purify.threshold"},
        {S::Eua, 0.2, free_c, true, {}, "linking.purify.statistic"},
        {S::Eua, -0.1, two, false, {}, "linking.purify.threshold"},
        {S::Eua, 0.0, two, false, {}, "linking.purify.threshold"},
    };
    for (const Case& c : cases) {
        Settings settings;
        // Purification together with given constants is a fault of its own, so a method that
        // estimates them is set to keep the cases to one cause.
        settings.method = Method::Haebara;
        settings.purify.enabled = true;
        settings.purify.statistic = c.statistic;
        settings.purify.threshold = c.threshold;
        const SettingsCheck check = check_settings(settings, c.model, c.matrices);
        const std::string what = statistic_word(c.statistic.value_or(S::LordChiSquare));
        if (c.chosen) {
            // The message after the << is evaluated only when the check fails, so front() is not
            // called on an empty list.
            EXPECT_TRUE(check.faults.empty()) << what << ": " << check.faults.front().message;
            EXPECT_EQ(check.statistic, c.chosen) << what;
            // Both functions must agree: what check_settings chooses is what
            // purification_statistic returns, and where the check finds a fault the other throws.
            EXPECT_EQ(purification_statistic(settings, c.model, c.matrices), *c.chosen);
        } else {
            // Exactly one fault, so that one mistake is not reported under several keys; the
            // ASSERT also guards the index below.
            ASSERT_EQ(check.faults.size(), 1u) << what;
            EXPECT_EQ(check.faults[0].key, c.key) << what << ": " << check.faults[0].message;
            EXPECT_FALSE(check.statistic);
            EXPECT_THROW(purification_statistic(settings, c.model, c.matrices), Error);
        }
    }
}

TEST(CheckSettings, DomainsOfTheValues) {
    struct Case {
        const char* key;
        // A plain function pointer is enough, since the lambdas capture nothing.
        void (*change)(Settings&);
    };
    // Each change spoils one thing in settings that otherwise pass. Both ends of alpha's range, 0
    // and 1, are themselves refused, and a range with lo equal to hi counts as empty.
    const Case cases[] = {
        {"linking.purify.alpha", [](Settings& s) { s.purify.alpha = 0.0; }},
        {"linking.purify.alpha", [](Settings& s) { s.purify.alpha = 1.0; }},
        {"linking.purify.max_rounds", [](Settings& s) { s.purify.max_rounds = 0; }},
        {"linking.criterion.points", [](Settings& s) { s.criterion.points = 1; }},
        {"linking.criterion.range", [](Settings& s) { s.criterion.lo = s.criterion.hi; }},
        // Gauss-Hermite places its own points and weights.
        {"linking.criterion.range", [](Settings& s) {
             s.criterion.rule = Rule::GaussHermite;
             s.criterion.hi = 3.0;
         }},
        {"linking.criterion.weights", [](Settings& s) {
             s.criterion.rule = Rule::GaussHermite;
             s.criterion.normal_weights = true;
         }},
        {"linking.criterion.points", [](Settings& s) {
             // The largest permitted number of points plus one, which is the first value beyond
             // the limit.
             s.criterion.rule = Rule::GaussHermite;
             s.criterion.points = MAX_CRITERION_POINTS + 1;
         }},
        {"linking.purify.enabled", [](Settings& s) {
             // Given constants leave nothing to link again after items are flagged, so the two
             // settings exclude each other.
             s.method = Method::Given;
             s.purify.enabled = true;
         }},
    };
    // The defaults must pass first; otherwise a fault found below could not be put down to the
    // change made.
    EXPECT_TRUE(check_settings(Settings{}, ModelKind::TwoParameter, true).faults.empty());
    for (const Case& c : cases) {
        Settings settings;
        c.change(settings);
        // Matrices are reported as present, so that their absence cannot add a fault to the one
        // expected.
        const SettingsCheck check = check_settings(settings, ModelKind::TwoParameter, true);
        ASSERT_EQ(check.faults.size(), 1u) << c.key;
        EXPECT_EQ(check.faults[0].key, c.key) << check.faults[0].message;
    }
}

}  // namespace
}  // namespace torvex::linking
