// The est2pl forms 1 and 5 of the example (examples/est2pl/):
// each form's a and b by label and its full covariance matrix, and the two
// as the anchors I31-I40 of linking form 1 (focal) onto form 5 (reference).
#pragma once

#include <gtest/gtest.h>

#include <Eigen/Core>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "linking/anchors.hpp"
#include "linking/linking_error.hpp"

namespace torvex::linking {

inline std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    std::string f;
    while (std::getline(in, f, ',')) {
        if (f.size() >= 2 && f.front() == '"') f = f.substr(1, f.size() - 2);
        out.push_back(f);
    }
    return out;
}

// One calibrated form of est2pl: a and b by label, and the covariance of
// any two of its parameters named as R names them (Dscrmn.LABEL for a,
// Dffclt.LABEL for b).
struct Form {
    std::map<std::string, double> a, b;
    std::map<std::string, std::size_t> position;
    Eigen::MatrixXd covariance;

    explicit Form(const std::string& stem) {
        const std::string folder = TORVEX_SOURCE_DIR "/examples/est2pl/";
        std::ifstream table(folder + stem + "_a_b.csv");
        EXPECT_TRUE(table) << stem;
        std::string line;
        std::getline(table, line);  // "","a","b"
        while (std::getline(table, line)) {
            const auto f = fields(line);
            a[f[0]] = std::stod(f[1]);
            b[f[0]] = std::stod(f[2]);
        }
        std::ifstream matrix(folder + stem + "_a_b_vcov.csv");
        EXPECT_TRUE(matrix) << stem;
        std::getline(matrix, line);
        const auto names = fields(line);
        for (std::size_t i = 1; i < names.size(); ++i) position[names[i]] = i - 1;
        const auto n = static_cast<Eigen::Index>(position.size());
        covariance.resize(n, n);
        for (Eigen::Index r = 0; r < n; ++r) {
            std::getline(matrix, line);
            const auto f = fields(line);
            EXPECT_EQ(position.at(f[0]), static_cast<std::size_t>(r));
            for (Eigen::Index c = 0; c < n; ++c) covariance(r, c) = std::stod(f[c + 1]);
        }
    }
    Eigen::Index at(const std::string& label, Parameter p) const {
        return static_cast<Eigen::Index>(
            position.at((p == Parameter::A ? "Dscrmn." : "Dffclt.") + label));
    }
};

// Form 1 (focal, X) linked onto form 5 (reference, Y) over I31-I40, D = 1.
struct Est2pl {
    Form reference{"form5"}, focal{"form1"};
    std::vector<std::string> labels{"I31", "I32", "I33", "I34", "I35",
                                    "I36", "I37", "I38", "I39", "I40"};
    AnchorParameters anchors(ModelKind model = ModelKind::TwoParameter) const {
        GroupValues y, x;
        for (const auto& l : labels) {
            y.a.push_back(reference.a.at(l));
            y.b.push_back(reference.b.at(l));
            x.a.push_back(focal.a.at(l));
            x.b.push_back(focal.b.at(l));
        }
        return anchor_parameters(model, y, x);
    }
    const Form& form(Group g) const { return g == Group::Reference ? reference : focal; }
    // The full matrices, block-diagonal across the groups; c has none.
    ParameterCovariance full() const {
        return [this](std::size_t i, std::size_t j) {
            const std::size_t n = labels.size();
            const Group gi = i / 3 < n ? Group::Reference : Group::Focal;
            const Group gj = j / 3 < n ? Group::Reference : Group::Focal;
            const auto pi = static_cast<Parameter>(i % 3), pj = static_cast<Parameter>(j % 3);
            if (gi != gj || pi == Parameter::C || pj == Parameter::C) return 0.0;
            const Form& f = form(gi);
            return f.covariance(f.at(labels[(i / 3) % n], pi), f.at(labels[(j / 3) % n], pj));
        };
    }
    std::vector<ItemCovariance> blocks(Group g) const {
        const Form& f = form(g);
        std::vector<ItemCovariance> out;
        for (const auto& l : labels) {
            const auto a = f.at(l, Parameter::A), b = f.at(l, Parameter::B);
            out.push_back(
                {f.covariance(a, a), f.covariance(b, b), 0.0, f.covariance(a, b), 0.0, 0.0});
        }
        return out;
    }
};

}  // namespace torvex::linking
