// A small study of one reference and several focal groups for the joint
// tests: eight items, the reference with a full covariance matrix over all its
// estimates (or each item's own block), each focal group with its items'
// own blocks, on its own scale, linked to the reference by the given method
// over its own anchors (every item but one, a different one per group), and
// the joint linking error of all groups' constants.  Every covariance entry
// is a float, so the kernels (which read the items' blocks as floats) and
// the independent computations see the same matrices.
#pragma once

#include <Eigen/Core>

#include <cstddef>
#include <random>
#include <vector>

#include "common/parameters.hpp"
#include "common/settings.hpp"
#include "joint/wald.hpp"
#include "linking/anchors.hpp"
#include "linking/criterion.hpp"
#include "linking/joint_linking.hpp"
#include "linking/methods.hpp"

namespace torvex::joint_test {

struct Study {
    RunSettings run;
    linking::Method method = linking::Method::MeanMean;
    std::size_t items = 0;
    GroupParameters reference;
    std::vector<GroupParameters> focal;
    std::vector<double> reference_full;  // 3N x 3N over (a, b, c) per item; empty for blocks
    linking::GroupCovariance reference_covariance;
    std::vector<linking::GroupCovariance> focal_covariance;
    std::vector<linking::FocalLinking> links;
    std::vector<Equating> equating;
    linking::JointLinking joint;

    std::size_t groups() const { return focal.size(); }
    // The kernels' inputs for item i: every focal group, with linking.
    std::vector<JointGroup> item_groups(std::size_t i) const {
        std::vector<JointGroup> out;
        for (std::size_t g = 0; g < groups(); ++g)
            out.push_back({focal[g].item(i), equating[g], joint.groups[g].item(i), g});
        return out;
    }
    ConstantsCovariance constants() const { return {groups(), joint.constants}; }
};

inline double as_float(double x) { return static_cast<double>(static_cast<float>(x)); }

// Fills `group`'s matrix columns from 3 x 3 blocks.
inline void set_block(GroupParameters& group, std::size_t i, const Eigen::Matrix3d& S) {
    using P = Parameter;
    group[P::VA][i] = static_cast<float>(S(0, 0));
    group[P::VB][i] = static_cast<float>(S(1, 1));
    group[P::VC][i] = static_cast<float>(S(2, 2));
    group[P::CAB][i] = static_cast<float>(S(0, 1));
    group[P::CAC][i] = static_cast<float>(S(0, 2));
    group[P::CBC][i] = static_cast<float>(S(1, 2));
}

// A random positive definite matrix over the model's estimated parameters of
// `items` items (a, b, c per item; zero rows for those not estimated),
// every entry a float.
inline Eigen::MatrixXd random_covariance(ModelKind model, std::size_t items, bool cross,
                                         std::mt19937_64& random) {
    const ModelInfo& m = model_info(model);
    const auto n = static_cast<Eigen::Index>(3 * items);
    std::normal_distribution<double> normal;
    Eigen::MatrixXd G(n, 6);
    for (Eigen::Index r = 0; r < n; ++r)
        for (Eigen::Index c = 0; c < 6; ++c) G(r, c) = normal(random);
    Eigen::MatrixXd S = 2e-3 * G * G.transpose();
    for (Eigen::Index r = 0; r < n; ++r) S(r, r) += r % 3 == 1 ? 0.02 : r % 3 == 0 ? 0.01 : 1e-3;
    for (Eigen::Index r = 0; r < n; ++r) {
        for (Eigen::Index c = 0; c < n; ++c) {
            const bool estimated = (r % 3 != 0 || m.has_a) && (r % 3 != 2 || m.free_c) &&
                                   (c % 3 != 0 || m.has_a) && (c % 3 != 2 || m.free_c);
            if (!estimated || (!cross && r / 3 != c / 3))
                S(r, c) = 0.0;
            else
                S(r, c) = as_float(S(r, c));
        }
    }
    return S;
}

// The study; `full_reference` gives the reference a full matrix.
inline Study make_study(ModelKind model, std::size_t groups, linking::Method method,
                        Parameterisation form, bool full_reference, unsigned seed = 7) {
    Study s;
    s.run.model = model;
    s.run.has_matrices = true;
    s.run.D = 1.7f;
    s.run.parameterisation = form;
    s.method = method;
    const std::size_t n = 8;
    s.items = n;
    const ModelInfo& m = model_info(model);
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> ua(0.8, 1.8), uc(0.1, 0.25), noise(-0.1, 0.1);
    std::normal_distribution<double> normal;
    s.reference.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (m.has_a) s.reference[Parameter::A][i] = static_cast<float>(ua(random));
        s.reference[Parameter::B][i] = static_cast<float>(normal(random));
        if (m.has_c) s.reference[Parameter::C][i] = static_cast<float>(uc(random));
    }
    const Eigen::MatrixXd R = random_covariance(model, n, full_reference, random);
    for (std::size_t i = 0; i < n; ++i)
        set_block(s.reference, i, R.block<3, 3>(static_cast<Eigen::Index>(3 * i),
                                                static_cast<Eigen::Index>(3 * i)));
    if (full_reference) {
        s.reference_full.assign(R.data(), R.data() + R.size());
        s.reference_covariance.full = s.reference_full;
        s.reference_covariance.size = 3 * n;
        s.reference_covariance.rows.resize(n);
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t q = 0; q < 3; ++q)
                if ((q != 0 || m.has_a) && (q != 2 || m.free_c))
                    s.reference_covariance.rows[i][q] = 3 * i + q;
    }
    const auto blocks = [&](const GroupParameters& g) {
        linking::GroupCovariance c;
        c.blocks.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            const ItemParameters item = g.item(i);
            using P = Parameter;
            const P cells[3][3] = {{P::VA, P::CAB, P::CAC}, {P::CAB, P::VB, P::CBC},
                                   {P::CAC, P::CBC, P::VC}};
            for (std::size_t p = 0; p < 3; ++p)
                for (std::size_t q = 0; q < 3; ++q) c.blocks[i][p][q] = item[cells[p][q]];
        }
        return c;
    };
    if (!full_reference) s.reference_covariance = blocks(s.reference);

    s.focal.resize(groups);
    s.focal_covariance.resize(groups);
    s.links.resize(groups);
    s.equating.resize(groups);
    for (std::size_t g = 0; g < groups; ++g) {
        GroupParameters& f = s.focal[g];
        f.resize(n);
        const double A = 0.9 + 0.1 * static_cast<double>(g), K = 0.2 - 0.15 * static_cast<double>(g);
        for (std::size_t i = 0; i < n; ++i) {
            if (m.has_a) f[Parameter::A][i] = static_cast<float>(s.reference[Parameter::A][i] * A + noise(random));
            f[Parameter::B][i] = static_cast<float>((s.reference[Parameter::B][i] - K) / A + noise(random));
            if (m.has_c) {
                f[Parameter::C][i] = m.free_c ? static_cast<float>(s.reference[Parameter::C][i] + noise(random) / 4)
                                              : s.reference[Parameter::C][i];
            }
        }
        const Eigen::MatrixXd F = random_covariance(model, n, false, random);
        for (std::size_t i = 0; i < n; ++i)
            set_block(f, i, F.block<3, 3>(static_cast<Eigen::Index>(3 * i),
                                          static_cast<Eigen::Index>(3 * i)));
        s.focal_covariance[g] = blocks(f);
        linking::FocalLinking& link = s.links[g];
        for (int item = 1; item <= static_cast<int>(n); ++item) {
            if (static_cast<std::size_t>(item) == g + 1) continue;  // each group its own anchors
            link.reference_anchors.push_back(item);
            link.focal_anchors.push_back(item);
        }
        const linking::AnchorParameters anchors = linking::anchor_parameters(
            model, {s.reference[Parameter::A], s.reference[Parameter::B], s.reference[Parameter::C]},
            {f[Parameter::A], f[Parameter::B], f[Parameter::C]}, link.reference_anchors);
        const linking::Criterion criterion;
        const linking::Constants k = linking::link(method, model, s.run.D, anchors, criterion);
        const bool curve =
            method == linking::Method::Haebara || method == linking::Method::StockingLord;
        link.jacobian = linking::linking_jacobian(
            method, model, s.run.D, anchors, k.A, k.K,
            curve ? linking::quadrature(criterion) : linking::Quadrature{}, false);
        link.covariance = &s.focal_covariance[g];
        s.equating[g] = {static_cast<float>(k.A), static_cast<float>(k.K)};
    }
    s.joint = linking::joint_linking(s.links, s.reference_covariance);
    return s;
}

}  // namespace torvex::joint_test
