// Batch runs of the built program, end to end: every example's job gives
// the dialogue's report byte for byte, and its CSV and JSON outputs hold
// the report's figures; a table-format copy of an example gives the same
// figures; refused jobs and failed outputs leave every file as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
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
using testing::copy_inputs;
using testing::csv_columns;
using testing::lines_of;
using testing::read_bytes;
using testing::run_torvex_with;
using testing::RunResult;
using testing::ScratchDir;

const fs::path EXAMPLES = fs::path(TORVEX_SOURCE_DIR) / "examples";

std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// One figure of the report: the item, the CSV column it belongs to, and the
// field's text.
struct Figure {
    int item;
    std::string column;
    std::string text;
};

// Every figure of the report's tables.  A table is a form-feed record, its
// heading, then one row per item: the item number in columns 2 to 11 and
// each value in the next twelve columns.
std::vector<Figure> report_figures(const std::string& report) {
    static const std::map<std::string, std::string> columns{
        {"CHI-SQUARE", "chi"}, {"P-VALUE", "p_chi"}, {"ESA", "esa"},     {"VAR(ESA)", "var_esa"},
        {"Z(ESA)", "z_esa"},   {"EUA", "eua"},       {"E(EUA)", "e_eua"}, {"VAR(EUA)", "var_eua"},
        {"H", "h"},            {"VAR(H)", "var_h"},  {"Z(H)", "z_h"},     {"CSA", "csa"},
        {"CUA", "cua"}};
    std::vector<Figure> figures;
    const std::vector<std::string> lines = lines_of(report);
    for (std::size_t at = 0; at + 1 < lines.size(); ++at) {
        if (lines[at] != "\f") continue;
        std::string heading = lines[at + 1];
        for (std::size_t p; (p = heading.find("2-TAIL P")) != std::string::npos;)
            heading.replace(p, 8, "2-TAIL_P");
        std::vector<std::string> names;
        std::istringstream words(heading);
        for (std::string word; words >> word;) {
            if (word == "ITEM") continue;
            names.push_back(word == "2-TAIL_P" ? "p_" + names.front() : columns.at(word));
        }
        for (std::size_t row = at + 2; row < lines.size() && lines[row] != "\f"; ++row) {
            const int item = std::stoi(lines[row].substr(1, 10));
            for (std::size_t k = 0; k < names.size(); ++k)
                figures.push_back({item, names[k], lines[row].substr(11 + 12 * k, 12)});
        }
    }
    return figures;
}

// A value of the CSV or JSON output as the report shows it under F12.6: a
// statistic that was not computed keeps the zero of the dialogue's table.
std::string as_in_report(const std::string& value) {
    if (value.empty()) return "0.000000";
    if (value == "NaN") return "NaN";
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", static_cast<double>(std::stof(value)));
    return text;
}

// The JSON value of a CSV column: "var_esa" is items[i]["esa"]["variance"].
std::string json_value(const nlohmann::json& item, const std::string& column) {
    static const std::map<std::string, std::pair<std::string, std::string>> paths{
        {"chi", {"chi", "value"}},      {"p_chi", {"chi", "p"}},
        {"esa", {"esa", "value"}},      {"var_esa", {"esa", "variance"}},
        {"z_esa", {"esa", "z"}},        {"p_esa", {"esa", "p"}},
        {"eua", {"eua", "value"}},      {"e_eua", {"eua", "expected"}},
        {"var_eua", {"eua", "variance"}}, {"h", {"h", "value"}},
        {"var_h", {"h", "variance"}},   {"z_h", {"h", "z"}},
        {"p_h", {"h", "p"}},            {"csa", {"csa", "value"}},
        {"cua", {"cua", "value"}}};
    const auto& [statistic, key] = paths.at(column);
    const nlohmann::json& v = item.at(statistic).at(key);
    if (v.is_null()) return item.at(statistic).at("status") == "not_a_number" ? "NaN" : "";
    return v.is_string() ? v.get<std::string>() : v.dump();
}

std::vector<std::string> example_names() {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(EXAMPLES))
        if (fs::exists(entry.path() / "expected_report.out") &&
            fs::exists(entry.path() / "job.toml"))
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class ExampleJob : public ::testing::TestWithParam<std::string> {};

TEST_P(ExampleJob, GivesTheDialoguesReportAndItsFiguresInCsvAndJson) {
    const fs::path source = EXAMPLES / GetParam();
    ScratchDir work;
    copy_inputs(source, work.path());

    const RunResult run =
        run_torvex_with(work.path(), {"run", "job.toml", "--quiet", "--csv", "items.csv",
                                      "--json", "run.json"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    const std::string report = work.read("report.out");
    EXPECT_TRUE(report == read_bytes(source / "expected_report.out"));

    const auto csv = csv_columns(work.read("items.csv"));
    const nlohmann::json json = nlohmann::json::parse(work.read("run.json"));
    const std::vector<Figure> figures = report_figures(report);
    ASSERT_FALSE(figures.empty());
    for (const Figure& f : figures) {
        const std::size_t i = static_cast<std::size_t>(f.item - 1);
        ASSERT_TRUE(csv.count(f.column)) << f.column;
        if (f.column == "csa" || f.column == "cua") {
            // The report keeps the dialogue's single-precision closed areas;
            // the CSV and the JSON give the exact ones, within the
            // dialogue's rounding of them.
            const double report_value = std::stod(trimmed(f.text));
            EXPECT_NEAR(std::stod(csv.at(f.column).at(i)), report_value, 5e-6)
                << "CSV, item " << f.item << ", " << f.column;
            EXPECT_EQ(std::stof(json_value(json["items"].at(i), f.column)),
                      std::stof(csv.at(f.column).at(i)))
                << "JSON, item " << f.item << ", " << f.column;
            continue;
        }
        EXPECT_EQ(as_in_report(csv.at(f.column).at(i)), trimmed(f.text))
            << "CSV, item " << f.item << ", " << f.column;
        EXPECT_EQ(as_in_report(json_value(json["items"].at(i), f.column)), trimmed(f.text))
            << "JSON, item " << f.item << ", " << f.column;
    }
}

// A dialogue user's way over: the job that `convert` prints for the
// example's answers file, run as it is, writes the dialogue's report.
TEST_P(ExampleJob, ConvertedAnswersGiveTheDialoguesReport) {
    const fs::path source = EXAMPLES / GetParam();
    ScratchDir work;
    copy_inputs(source, work.path());
    fs::remove(work.path() / "job.toml");

    const RunResult converted = run_torvex_with(work.path(), {"convert", "answers.txt"});
    ASSERT_EQ(converted.status, 0) << converted.err;
    work.put("converted.toml", converted.out);
    const RunResult run = run_torvex_with(work.path(), {"run", "converted.toml"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(work.read("report.out") == read_bytes(source / "expected_report.out"));
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleJob, ::testing::ValuesIn(example_names()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return info.param;
                         });

// The 100-item example as a CSV table and a whitespace table, with labels
// and the focal items in another order: every figure of the CSV output
// equals the record-format run's, and the report's tables are the same.
TEST(TableCopy, GivesTheFiguresOfTheRecordFormatRun) {
    ScratchDir records, tables;
    copy_inputs(EXAMPLES / "twopl_varcov_100", records.path());
    copy_inputs(EXAMPLES / "twopl_varcov_100_tables", tables.path());
    ASSERT_EQ(run_torvex_with(records.path(), {"run", "job.toml", "--csv", "items.csv"}).status, 0);
    ASSERT_EQ(run_torvex_with(tables.path(), {"run", "job.toml"}).status, 0);

    auto from_records = csv_columns(records.read("items.csv"));
    auto from_tables = csv_columns(tables.read("items.csv"));
    EXPECT_EQ(from_tables.at("label").front(), "M001");
    EXPECT_EQ(from_tables.at("label").back(), "M100");
    from_records.erase("label");
    from_tables.erase("label");
    EXPECT_TRUE(from_records == from_tables);

    const std::vector<std::string> a = lines_of(records.read("report.out"));
    const std::vector<std::string> b = lines_of(tables.read("report.out"));
    ASSERT_EQ(a.size(), b.size());
    EXPECT_TRUE(std::equal(a.begin() + 22, a.end(), b.begin() + 22));
}

// Statistics the dialogue would pause on (a negative chi-square from
// negative variances; tests of an area whose variance is negative) never
// suspend a batch run and never run the command waiting on its input: each
// is recorded in its status and warned about.  A bad determinant and equal
// discriminations are statuses as well.
TEST(Statuses, APauseOfTheDialogueIsAStatusAndAWarning) {
    ScratchDir work;
    work.put("g1.csv",
             "item,a,b,va,cab,vb\n"
             "fine,1.0,0.0,0.01,0.0,0.04\n"
             "negative,1.0,0.0,-0.05,0.0,-0.05\n"
             "singular,1.0,0.0,0.0,0.0,0.0\n"
             "equal,1.5,0.0,0.01,0.0,0.04\n");
    work.put("g2.csv",
             "item,a,b,va,cab,vb\n"
             "fine,2.0,1.0,0.01,0.0,0.04\n"
             "negative,2.0,1.0,-0.05,0.0,-0.05\n"
             "singular,2.0,1.0,0.0,0.0,0.0\n"
             "equal,1.5,1.0,0.01,0.0,0.04\n");
    work.put("job.toml",
             "title = \"statuses\"\n[model]\nparameters = 2\nmetric = \"logistic\"\n"
             "matrices = true\n[reference]\nfile = \"g1.csv\"\nformat = \"csv\"\n"
             "[focal]\nfile = \"g2.csv\"\nformat = \"csv\"\n[equating]\na = 1.0\nk = 0.0\n"
             "[outputs]\ncsv = \"items.csv\"\n");
    work.put("input.txt", "touch ran_a_command\n\n");

    const RunResult run = run_torvex_with(work.path(), {"run", "job.toml"}, "input.txt");

    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(work.exists("ran_a_command"));
    EXPECT_EQ(run.err.find("Execution suspended"), std::string::npos) << run.err;
    for (const char* warning :
         {"item 2 (\"negative\"): no p-value for Lord's chi-square",
          "item 2 (\"negative\"): no p-value for Z(ESA)",
          "item 3 (\"singular\"): Lord's chi-square not computed"})
        EXPECT_NE(run.err.find(warning), std::string::npos) << warning << "\nin\n" << run.err;

    const auto csv = csv_columns(work.read("items.csv"));
    const std::vector<std::string> chi{"computed", "impossible_statistic", "bad_determinant",
                                       "computed"};
    // A zero variance gives an infinite Z and a p-value of 0: computed.
    const std::vector<std::string> esa{"computed", "impossible_statistic", "computed",
                                       "computed"};
    const std::vector<std::string> h{"computed", "impossible_statistic", "computed",
                                     "equal_discriminations"};
    EXPECT_EQ(csv.at("status_chi"), chi);
    EXPECT_EQ(csv.at("status_esa"), esa);
    EXPECT_EQ(csv.at("status_h"), h);
    // An impossible statistic keeps its value but shows no p-value.
    EXPECT_NE(csv.at("chi")[1], "");
    EXPECT_EQ(csv.at("p_chi")[1], "");
    EXPECT_EQ(csv.at("z_esa")[2], "inf");
    EXPECT_EQ(csv.at("p_esa")[2], "0");
}

// Thousands of three-parameter items with matrices, labelled, the focal
// table in reverse order: the outputs are the same bytes on one thread and
// on several, and a new output gets the permissions of any new file.
TEST(ManyItems, OutputsDoNotDependOnTheThreadCount) {
    ScratchDir work;
    const int n = 5000;
    std::string reference = "label,a,b,c,va,cab,vb,cac,cbc,vc\n";
    std::vector<std::string> focal_rows;
    unsigned state = 12345;
    auto next = [&state](double lo, double hi) {
        state = state * 1103515245u + 12345u;
        return lo + (hi - lo) * ((state >> 8) & 0xFFFF) / 65535.0;
    };
    auto row = [&](int i, double shift) {
        char text[256];
        std::snprintf(text, sizeof text, "Q%05d,%.4f,%.4f,%.3f,%.5f,%.5f,%.5f,%.5f,%.5f,%.5f\n", i,
                      next(0.5, 2.0), next(-2.5, 2.5) + shift, next(0.05, 0.3), next(0.01, 0.05),
                      next(-0.004, 0.004), next(0.01, 0.08), next(-0.001, 0.001),
                      next(-0.002, 0.002), next(0.001, 0.005));
        return std::string(text);
    };
    for (int i = 1; i <= n; ++i) reference += row(i, 0.0);
    for (int i = 1; i <= n; ++i) focal_rows.push_back(row(i, 0.1));
    std::string focal = "label,a,b,c,va,cab,vb,cac,cbc,vc\n";
    for (auto it = focal_rows.rbegin(); it != focal_rows.rend(); ++it) focal += *it;
    work.put("g1.csv", reference);
    work.put("g2.csv", focal);
    work.put("job.toml",
             "title = \"many\"\n[model]\nparameters = 3\nmetric = \"normal\"\n"
             "matrices = true\n[reference]\nfile = \"g1.csv\"\nformat = \"csv\"\n"
             "[focal]\nfile = \"g2.csv\"\nformat = \"csv\"\n[equating]\na = 1.1\nk = -0.1\n"
             "[outputs]\ncsv = \"one.csv\"\njson = \"one.json\"\n");
    work.put("new_file", "");

    ASSERT_EQ(run_torvex_with(work.path(), {"run", "job.toml", "--threads", "1"}).status, 0);
    ASSERT_EQ(run_torvex_with(work.path(), {"run", "job.toml", "--threads", "4", "--csv",
                                            "four.csv", "--json", "four.json"})
                  .status,
              0);
    EXPECT_EQ(lines_of(work.read("one.csv")).size(), static_cast<std::size_t>(n + 1));
    EXPECT_TRUE(work.read("one.csv") == work.read("four.csv"));
    // The documents differ only in the outputs the job names, before the items.
    const std::string one = work.read("one.json"), four = work.read("four.json");
    EXPECT_EQ(nlohmann::json::parse(four)["items"].size(), static_cast<std::size_t>(n));
    EXPECT_TRUE(one.substr(one.find("\"model\": {\n    \"name\"")) ==
                four.substr(four.find("\"model\": {\n    \"name\"")));
    EXPECT_EQ(fs::status(work.path() / "one.csv").permissions(),
              fs::status(work.path() / "new_file").permissions());
}

}  // namespace
}  // namespace torvex::e2e
