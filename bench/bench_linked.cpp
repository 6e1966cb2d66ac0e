// The linking error carried into the tests on a large anchor set: the
// standard errors of A and K by the delta method and Lord's chi-square with
// the linking term for every item, for N three-parameter items (free c) all
// anchors, with full 3N x 3N covariance matrices in both groups (synthetic,
// positive definite), linked by Haebara over 30 Gauss-Hermite points.
// Arguments: the items, and the threads (0: every core).  Also the parts
// apart: the Jacobian and J S J' alone, and the covariance file's reading
// with its checks (the LDLT of the whole matrix among them) for N items.
#include <benchmark/benchmark.h>


#include <Eigen/Cholesky>
#include <Eigen/Core>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "indices/lord.hpp"
#include "parallel/pool.hpp"
#include "linking/anchors.hpp"
#include "linking/criterion.hpp"
#include "linking/methods.hpp"
#include "run/compute.hpp"
#include "run/linked.hpp"
#include "tables/covariance.hpp"

namespace {

using namespace torvex;

// A group's covariance: a random low-rank part shared across items plus
// each item's own variances, so every cross-item cell is non-zero and the
// whole is positive definite.
tables::CovarianceMatrix synthetic_covariance(std::size_t items, std::mt19937_64& random) {
    const auto m = static_cast<Eigen::Index>(3 * items);
    std::normal_distribution<double> normal;
    Eigen::MatrixXd G(m, 20);
    for (Eigen::Index r = 0; r < m; ++r)
        for (Eigen::Index c = 0; c < 20; ++c) G(r, c) = normal(random);
    Eigen::MatrixXd S = 1e-5 * G * G.transpose();
    for (Eigen::Index r = 0; r < m; ++r) S(r, r) += r % 3 == 2 ? 2e-4 : 2e-3;
    tables::CovarianceMatrix out;
    for (std::size_t i = 0; i < items; ++i)
        for (Parameter p : {Parameter::A, Parameter::B, Parameter::C}) out.entries.push_back({i, p});
    out.values.assign(S.data(), S.data() + S.size());  // symmetric: rows or columns alike
    return out;
}

struct Bank {
    RunSettings run;
    batch::Groups groups;
    linking::Settings settings;
    linking::Round round;
};

Bank make_bank(std::size_t items) {
    std::mt19937_64 random(20261224);
    std::uniform_real_distribution<double> a(0.6, 2.0), c(0.1, 0.25), noise(-0.05, 0.05);
    std::normal_distribution<double> b;
    Bank bank;
    bank.run.model = ModelKind::ThreeParameterFreeC;
    bank.run.has_matrices = true;
    bank.run.D = 1.7f;
    GroupParameters& y = bank.groups.reference;
    GroupParameters& x = bank.groups.focal;
    y.resize(items);
    x.resize(items);
    bank.groups.labels.assign(items, "");
    for (std::size_t i = 0; i < items; ++i) {
        const double ai = a(random), bi = b(random), ci = c(random);
        y[Parameter::A][i] = static_cast<float>(ai);
        y[Parameter::B][i] = static_cast<float>(bi);
        y[Parameter::C][i] = static_cast<float>(ci);
        // The focal scale: a * 1.1, (b - 0.2) / 1.1, with a little noise.
        x[Parameter::A][i] = static_cast<float>(ai * 1.1 + noise(random));
        x[Parameter::B][i] = static_cast<float>((bi - 0.2) / 1.1 + noise(random));
        x[Parameter::C][i] = static_cast<float>(ci + noise(random) / 5);
    }
    bank.groups.reference_covariance = synthetic_covariance(items, random);
    bank.groups.focal_covariance = synthetic_covariance(items, random);
    // Each item's own block into the variance columns, as the reader puts it.
    for (int g = 0; g < 2; ++g) {
        const tables::CovarianceMatrix& m =
            g == 0 ? *bank.groups.reference_covariance : *bank.groups.focal_covariance;
        GroupParameters& p = g == 0 ? y : x;
        for (std::size_t i = 0; i < items; ++i) {
            const std::size_t r = 3 * i;
            p[Parameter::VA][i] = static_cast<float>(m(r, r));
            p[Parameter::VB][i] = static_cast<float>(m(r + 1, r + 1));
            p[Parameter::VC][i] = static_cast<float>(m(r + 2, r + 2));
            p[Parameter::CAB][i] = static_cast<float>(m(r, r + 1));
            p[Parameter::CAC][i] = static_cast<float>(m(r, r + 2));
            p[Parameter::CBC][i] = static_cast<float>(m(r + 1, r + 2));
        }
    }
    bank.settings.method = linking::Method::Haebara;
    bank.settings.criterion.rule = linking::Rule::GaussHermite;
    bank.settings.criterion.points = 30;
    for (std::size_t i = 0; i < items; ++i) bank.round.anchors.push_back(static_cast<int>(i) + 1);
    const linking::Constants k = linking::link(
        bank.settings.method, bank.run.model, bank.run.D,
        linking::anchor_parameters(bank.run.model, {y[Parameter::A], y[Parameter::B], y[Parameter::C]},
                                   {x[Parameter::A], x[Parameter::B], x[Parameter::C]},
                                   bank.round.anchors),
        bank.settings.criterion);
    bank.round.A = k.A;
    bank.round.K = k.K;
    bank.run.equating = {static_cast<float>(k.A), static_cast<float>(k.K)};
    return bank;
}

const Bank& bank_of(std::size_t items) {
    static std::map<std::size_t, Bank> banks;
    auto it = banks.find(items);
    if (it == banks.end()) it = banks.emplace(items, make_bank(items)).first;
    return it->second;
}

int threads_of(const benchmark::State& state) {
    return state.range(1) == 0 ? torvex::parallel::choose_threads().threads
                                : static_cast<int>(state.range(1));
}

// The standard errors of A and K and the linking-aware chi-square of every
// item, as a run computes them.
void BM_LinkedTests(benchmark::State& state) {
    const Bank& bank = bank_of(static_cast<std::size_t>(state.range(0)));
    const std::size_t n = bank.groups.items();
    torvex::parallel::set_threads(threads_of(state));
    std::vector<float> chi(n);
    for (auto _ : state) {
        const batch::LinkedError e =
            batch::linked_error(bank.settings, bank.run, bank.groups, bank.round);
        if (!e.error) state.SkipWithError("no standard errors");
        torvex::parallel::for_each(n, 16, [&](std::size_t i) {
            chi[i] = lord_chi_square(bank.run, bank.groups.reference.item(i),
                                     bank.groups.focal.item(i), e.item(i))
                         .chi_square;
        });
        benchmark::DoNotOptimize(chi.data());
        benchmark::ClobberMemory();
    }
    torvex::parallel::set_threads(0);
    state.counters["threads"] = threads_of(state);
}
BENCHMARK(BM_LinkedTests)
    ->ArgsProduct({{250, 500, 1000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The standard errors of A and K alone.
void BM_ConstantsError(benchmark::State& state) {
    const Bank& bank = bank_of(static_cast<std::size_t>(state.range(0)));
    torvex::parallel::set_threads(threads_of(state));
    for (auto _ : state) {
        const batch::LinkedError e =
            batch::linked_error(bank.settings, bank.run, bank.groups, bank.round);
        benchmark::DoNotOptimize(e.error);
    }
    torvex::parallel::set_threads(0);
}
BENCHMARK(BM_ConstantsError)
    ->ArgsProduct({{1000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Reading a 3N x 3N covariance file as R writes it, with every check.
void BM_ReadCovarianceFile(benchmark::State& state) {
    const auto items = static_cast<std::size_t>(state.range(0));
    const Bank& bank = bank_of(items);
    torvex::parallel::set_threads(threads_of(state));
    std::string name = "torvex_bench_vcov_";
    name.append(std::to_string(items)).append(".csv");
    const std::filesystem::path path = std::filesystem::temp_directory_path() / name;
    std::vector<std::string> labels;
    for (std::size_t i = 0; i < items; ++i) {
        std::string label = "I";
        labels.push_back(label.append(std::to_string(i + 1)));
    }
    {
        const tables::CovarianceMatrix& m = *bank.groups.reference_covariance;
        const char* prefix[] = {"Dscrmn.", "Dffclt.", "Gussng."};
        std::ofstream out(path);
        out << "\"\"";
        for (const tables::CovarianceEntry& e : m.entries)
            out << ",\"" << prefix[static_cast<int>(e.parameter)] << labels[e.item] << "\"";
        out << "\n";
        char cell[32];
        for (std::size_t r = 0; r < m.size(); ++r) {
            const tables::CovarianceEntry& e = m.entries[r];
            out << "\"" << prefix[static_cast<int>(e.parameter)] << labels[e.item] << "\"";
            for (std::size_t c = 0; c < m.size(); ++c) {
                std::snprintf(cell, sizeof cell, ",%.17g", m(r, c));
                out << cell;
            }
            out << "\n";
        }
    }
    for (auto _ : state) {
        const tables::CovarianceReading reading = tables::read_covariance(
            path.string(), labels, labels, ModelKind::ThreeParameterFreeC, "reference.covariance");
        if (!reading.faults.empty()) state.SkipWithError(reading.faults.front().message.c_str());
        benchmark::DoNotOptimize(reading.matrix.values.data());
    }
    std::filesystem::remove(path);
    torvex::parallel::set_threads(0);
}
BENCHMARK(BM_ReadCovarianceFile)
    ->ArgsProduct({{1000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

// The LDLT of one group's whole matrix, the positive semi-definiteness
// check of the reader, alone.
void BM_CovarianceLdlt(benchmark::State& state) {
    const Bank& bank = bank_of(static_cast<std::size_t>(state.range(0)));
    const tables::CovarianceMatrix& m = *bank.groups.reference_covariance;
    const auto size = static_cast<Eigen::Index>(m.size());
    const Eigen::MatrixXd matrix = Eigen::Map<const Eigen::MatrixXd>(m.values.data(), size, size);
    for (auto _ : state) {
        const Eigen::LDLT<Eigen::MatrixXd> ldlt(matrix);
        benchmark::DoNotOptimize(ldlt.vectorD().data());
    }
}
BENCHMARK(BM_CovarianceLdlt)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Its Cholesky factorisation, by which the reader passes a positive
// definite matrix before any LDLT.
void BM_CovarianceLlt(benchmark::State& state) {
    const Bank& bank = bank_of(static_cast<std::size_t>(state.range(0)));
    torvex::parallel::set_threads(threads_of(state));
    const tables::CovarianceMatrix& m = *bank.groups.reference_covariance;
    const auto size = static_cast<Eigen::Index>(m.size());
    const Eigen::MatrixXd matrix = Eigen::Map<const Eigen::MatrixXd>(m.values.data(), size, size);
    for (auto _ : state) {
        const Eigen::LLT<Eigen::MatrixXd> llt(matrix);
        if (llt.info() != Eigen::Success) state.SkipWithError("not positive definite");
        benchmark::DoNotOptimize(llt.matrixLLT().data());
    }
    torvex::parallel::set_threads(0);
}
BENCHMARK(BM_CovarianceLlt)
    ->ArgsProduct({{1000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
