// The size and power of item parameter replication for graded response and
// generalized partial credit items by simulation: items of four categories
// without DIF, with every threshold of the focal group shifted by 0.3 on
// the reference scale, and with the highest threshold alone shifted; both groups' estimates drawn from their
// asymptotic sampling distribution, the inverse of the Fisher information
// of a calibration on EXAMINEES examinees of N(0, 1) ability (each group
// on its own scale, the focal one by A = 1.1, K = -0.2), drawn again until
// the item is valid (a > 0, graded thresholds in order), and each group's
// covariance that inverse information at the true values.  Prints, per
// index, the share of items whose replication p-value is below 0.05.
//
//   polytomous_replication_validity [ITEMS [DRAWS [EXAMINEES [FAMILY [SEED]]]]]
//   (defaults 4000, 1000, 2000, grm (or gpcm), 7000: the items' generator)
#include <Eigen/Dense>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "models/family.hpp"
#include "numeric/gauss_hermite.hpp"
#include "replication/polytomous.hpp"

namespace {

using namespace torvex;

constexpr int STEPS = 3;
constexpr int SIZE = STEPS + 1;

// The Fisher information of one examinee of N(0, 1) ability about
// (a, b_1..b_m): sum_k g_k g_k' / P_k at each of 81 Gauss-Hermite points,
// g_k = dP_k / d(a, b) by central differences.
Eigen::MatrixXd information(const FamilyInfo& family, double D, const PolytomousItem& item) {
    const GaussHermiteRule rule = gauss_hermite(81);
    Eigen::MatrixXd info = Eigen::MatrixXd::Zero(SIZE, SIZE);
    std::vector<double> p(SIZE), up(SIZE), down(SIZE);
    Eigen::MatrixXd g(SIZE, SIZE);  // g(k, j) = dP_k / d parameter j
    for (std::size_t q = 0; q < rule.theta.size(); ++q) {
        const double t = rule.theta[q];
        family.probabilities(D, item, t, p);
        for (int j = 0; j < SIZE; ++j) {
            PolytomousItem plus = item, minus = item;
            const double h = 1e-5;
            plus.parameter(j) += h;
            minus.parameter(j) -= h;
            family.probabilities(D, plus, t, up);
            family.probabilities(D, minus, t, down);
            for (int k = 0; k < SIZE; ++k) g(k, j) = (up[k] - down[k]) / (2 * h);
        }
        for (int k = 0; k < SIZE; ++k)
            if (p[k] > 1e-300) info += rule.weight[q] * g.row(k).transpose() * g.row(k) / p[k];
    }
    return info;
}

struct Group {
    PolytomousItem estimate;
    std::vector<double> covariance;
};

// The covariance of a calibration on n examinees, and an estimate drawn
// from it (again until the item is valid).
Group calibrated(const FamilyInfo& family, double D, const PolytomousItem& truth, int n,
                 std::mt19937_64& random) {
    const Eigen::MatrixXd sigma = (static_cast<double>(n) * information(family, D, truth)).inverse();
    const Eigen::MatrixXd L = sigma.llt().matrixL();
    std::normal_distribution<double> normal(0.0, 1.0);
    Group g;
    g.covariance.resize(SIZE * SIZE);
    for (int i = 0; i < SIZE; ++i)
        for (int j = 0; j < SIZE; ++j) g.covariance[static_cast<std::size_t>(i * SIZE + j)] = sigma(i, j);
    do {
        Eigen::VectorXd z(SIZE);
        for (int i = 0; i < SIZE; ++i) z(i) = normal(random);
        const Eigen::VectorXd x = L * z;
        g.estimate = truth;
        for (int j = 0; j < SIZE; ++j)
            g.estimate.parameter(j) = static_cast<float>(truth.parameter(j) + x(j));
    } while (!check_item(family, g.estimate).good());
    return g;
}

}  // namespace

int main(int argc, char** argv) {
    const int items = argc > 1 ? std::atoi(argv[1]) : 4000;
    const int draws = argc > 2 ? std::atoi(argv[2]) : 1000;
    const int examinees = argc > 3 ? std::atoi(argv[3]) : 2000;
    const std::string word = argc > 4 ? argv[4] : "grm";
    const std::uint64_t seed = argc > 5 ? std::strtoull(argv[5], nullptr, 10) : 7000;
    if (word != "grm" && word != "gpcm") {
        std::fprintf(stderr, "polytomous_replication_validity: no family \"%s\" (grm, gpcm)\n",
                     word.c_str());
        return 2;
    }
    const PolytomousFamily family_kind =
        word == "grm" ? PolytomousFamily::Graded : PolytomousFamily::GeneralizedPartialCredit;
    const FamilyInfo& family = family_info(family_kind);
    const double D = 1.7, A = 1.1, K = -0.2;
    const RunSettings run{.model = ModelKind::TwoParameter, .has_matrices = true, .D = 1.7f,
                          .equating = {1.1f, -0.2f}, .theta_low = -4.0f, .theta_high = 4.0f};
    replication::Settings settings;
    settings.draws = draws;
    settings.seed = 20091;
    std::printf("%s, %d items of %d categories per condition, %d draws, %d examinees per group, "
                "A = 1.1, K = -0.2, null oshima, items' seed %llu\n",
                family.name, items, SIZE, draws, examinees, static_cast<unsigned long long>(seed));
    // Every threshold shifted, or the highest alone.
    const struct {
        double shift;
        bool highest_alone;
    } conditions[] = {{0.0, false}, {0.3, false}, {0.3, true}};
    for (const auto& [shift, highest_alone] : conditions) {
        const auto start = std::chrono::steady_clock::now();
        std::mt19937_64 random(seed + static_cast<std::uint64_t>(shift * 10) + (highest_alone ? 1 : 0));
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        std::vector<Group> reference(static_cast<std::size_t>(items)), focal(reference.size());
        std::vector<replication::PolytomousEstimates> bank(reference.size());
        for (std::size_t i = 0; i < bank.size(); ++i) {
            PolytomousItem truth;
            truth.a = 0.7 + 1.1 * unit(random);
            truth.steps = STEPS;
            const double location = -1.0 + 2.0 * unit(random), spacing = 0.6 + 0.4 * unit(random);
            for (int k = 0; k < STEPS; ++k)
                truth.b[static_cast<std::size_t>(k)] =
                    location + (k - 1) * spacing + 0.25 * (2.0 * unit(random) - 1.0);
            // The focal group's truth on its own scale: the same item, its
            // thresholds shifted on the reference scale.
            PolytomousItem own = truth;
            own.a = truth.a * A;
            for (int k = 0; k < STEPS; ++k)
                own.b[static_cast<std::size_t>(k)] =
                    (truth.b[static_cast<std::size_t>(k)] +
                     (highest_alone && k < STEPS - 1 ? 0.0 : shift) - K) / A;
            reference[i] = calibrated(family, D, truth, examinees, random);
            focal[i] = calibrated(family, D, own, examinees, random);
            bank[i] = {family_kind, reference[i].estimate, focal[i].estimate,
                       reference[i].covariance, focal[i].covariance};
        }
        const auto r = replication::replicate_polytomous(run, settings, bank);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("shift of %s %.1f (%.0f s):", highest_alone ? "the highest threshold" : "every threshold",
                    shift, seconds);
        const auto share = [&](auto pick, const char* name) {
            int tested = 0, below = 0;
            for (const auto& item : r) {
                const replication::IndexReplication& x = pick(item);
                if (x.status != Status::Computed) continue;
                ++tested;
                below += x.p < 0.05f ? 1 : 0;
            }
            std::printf(" %s %.4f (%d)", name, tested > 0 ? static_cast<double>(below) / tested : 0.0,
                        tested);
        };
        for (const replication::IndexInfo& info : replication::INDICES) {
            if (info.index == replication::Index::H) continue;
            share([&](const replication::PolytomousReplication& x) -> const replication::IndexReplication& {
                return x.item[info.index];
            }, info.name);
        }
        share([](const replication::PolytomousReplication& x) -> const replication::IndexReplication& {
            return x.lord;
        }, "lord");
        std::printf("\n");
        std::fflush(stdout);
    }
    return 0;
}
