// Replication from the est2pl forms' full covariance matrices, linking
// again in every draw: each item's replication p-value of ESA agrees with
// its linking-aware Z(ESA) p-value (both carry the covariances between
// items), under mean-mean and Haebara; with the matrices cut to their
// items' blocks both move together to the block-diagonal figures.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/csv_text.hpp"
#include "support/run_torvex.hpp"
#include "support/scratch.hpp"

namespace torvex::e2e {
namespace {

namespace fs = std::filesystem;
using testing::csv_columns;
using testing::run_torvex_with;
using testing::ScratchDir;

const fs::path EST2PL = fs::path(TORVEX_SOURCE_DIR) / "examples" / "est2pl";
constexpr int DRAWS = 2000;

// A covariance file with every cell between two different items set to 0.
std::string block_diagonal(const std::string& text) {
    std::istringstream in(text);
    std::string line, out;
    std::vector<std::string> header;
    auto item = [](const std::string& name) {
        const std::size_t dot = name.find('.');
        return dot == std::string::npos ? name : name.substr(dot + 1);
    };
    auto cells = [](const std::string& row) {
        std::vector<std::string> list;
        std::stringstream s(row);
        for (std::string cell; std::getline(s, cell, ',');) list.push_back(cell);
        return list;
    };
    std::getline(in, line);
    header = cells(line);
    out = line + "\n";
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::vector<std::string> row = cells(line);
        out += row[0];
        for (std::size_t j = 1; j < row.size(); ++j) {
            out += ',';
            if (item(header[j]) == item(row[0]))
                out += row[j];
            else
                out += '0';
        }
        out += "\n";
    }
    return out;
}

std::string job(const std::string& method) {
    std::string text =
        "title = \"est2pl replicated\"\nmatch = \"common\"\n[model]\nparameters = 2\n"
        "metric = \"logistic\"\nmatrices = true\n[reference]\nfile = \"form5.csv\"\n"
        "format = \"csv\"\ncovariance = \"form5_vcov.csv\"\n[focal]\nfile = \"form1.csv\"\n"
        "format = \"csv\"\ncovariance = \"form1_vcov.csv\"\n[linking]\nmethod = \"";
    text += method;
    text += "\"\n";
    if (method == "haebara")
        text += "[linking.criterion]\nquadrature = \"gauss-hermite\"\npoints = 30\n";
    text += "[replication]\ndraws = ";
    text += std::to_string(DRAWS);
    text += "\nseed = 7\nrelink = true\n[outputs]\ncsv = \"items.csv\"\njson = \"run.json\"\n"
            "html = \"page.html\"\n";
    return text;
}

// At seed 7 with 2,000 draws: |p_rep - p_Z| within 3 Monte Carlo standard
// errors sqrt(p (1 - p) / draws) for every item; the full matrices move
// the p-values well away from the block-diagonal ones (by more than 4
// standard errors for I34).
TEST(ReplicationEst2pl, EsaByReplicationAgreesWithTheLinkingAwareTest) {
    ScratchDir work;
    work.put("form5.csv", testing::read_bytes(EST2PL / "form5_a_b.csv"));
    work.put("form1.csv", testing::read_bytes(EST2PL / "form1_a_b.csv"));
    const std::string full[2] = {testing::read_bytes(EST2PL / "form5_a_b_vcov.csv"),
                                 testing::read_bytes(EST2PL / "form1_a_b_vcov.csv")};
    std::map<std::string, std::vector<std::string>> runs[2];
    for (const bool blocks : {false, true}) {
        work.put("form5_vcov.csv", blocks ? block_diagonal(full[0]) : full[0]);
        work.put("form1_vcov.csv", blocks ? block_diagonal(full[1]) : full[1]);
        for (const char* method : {"mean-mean", "haebara"}) {
            if (blocks && std::string(method) == "haebara") continue;
            work.put("job.toml", job(method));
            const auto r = run_torvex_with(work.path(), {"run", "job.toml"});
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_NE(r.out.find("replication draws: reference full"), std::string::npos) << r.out;
            auto columns = csv_columns(work.read("items.csv"));
            ASSERT_EQ(columns.at("label").size(), 10u);
            for (std::size_t i = 0; i < 10; ++i) {
                const double rep = std::stod(columns.at("p_esa_rep")[i]);
                const double z = std::stod(columns.at("p_esa_linked")[i]);
                EXPECT_LE(std::fabs(rep - z), 3 * std::sqrt(z * (1 - z) / DRAWS))
                    << method << (blocks ? " blocks " : " full ") << columns.at("label")[i]
                    << ": replication " << rep << ", Z(ESA) linking-aware " << z;
            }
            EXPECT_EQ(columns.at("replication_focal_covariance")[0], "full");
            const nlohmann::json doc = nlohmann::json::parse(work.read("run.json"));
            EXPECT_EQ(doc["replication"]["covariance"]["reference"], "full");
            EXPECT_EQ(doc["replication"]["redraws"]["focal"], 0);
            EXPECT_NE(work.read("page.html").find("covariance: reference full, focal full"),
                      std::string::npos);
            if (std::string(method) == "mean-mean") runs[blocks ? 1 : 0] = std::move(columns);
        }
    }
    ASSERT_EQ(runs[0].at("label")[3], "I34");
    const double p_full = std::stod(runs[0].at("p_esa_rep")[3]);
    const double p_blocks = std::stod(runs[1].at("p_esa_rep")[3]);
    EXPECT_GT(p_blocks - p_full, 4 * std::sqrt(p_blocks * (1 - p_blocks) / DRAWS))
        << p_full << " " << p_blocks;
}

}  // namespace
}  // namespace torvex::e2e
