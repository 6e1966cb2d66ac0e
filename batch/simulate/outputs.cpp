/*
 * Turns a study's records into four texts held in memory: a summary as CSV, the same as JSON, a
 * table of single decisions and an HTML page with charts. study_files summarises the records once
 * and builds three of the texts from that one summary, so their figures agree; the table of
 * decisions comes straight from the records. Conditions, replications and items count from 0 in
 * the data and from 1 in the texts. A figure without data travels as NaN and turns into an empty
 * cell, a null, a dash or a bar left out only when it is written.
 */
#include "simulate/outputs.hpp"

#include <cmath>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "numeric/shortest.hpp"

namespace torvex::simulate {
namespace {

using nlohmann::ordered_json;

// A number as the outputs write it: the shortest text that reads back as
// the same double; empty (CSV) or null (JSON) when it is not a number.
std::string cell(double v) { return std::isfinite(v) ? shortest_text(v) : ""; }
ordered_json value(double v) { return std::isfinite(v) ? ordered_json(v) : ordered_json(nullptr); }

const char* model_word(int parameters) {
    return parameters == 1 ? "1PL" : parameters == 2 ? "2PL" : "3PL";
}

// The figures printed for one quantity. NaN marks those that have no data, while count is a plain
// number even then.
struct Recovered {
    double bias, rmse, coverage, count;
};
Recovered recovered(const Sums& s) {
    const double nan = std::nan("");
    // Guards the divisions below. With errors 0.1 and -0.3 the sums are -0.2 and 0.10 over 2, so
    // the bias is -0.1 and the RMSE sqrt(0.05), about 0.224. When no estimate had a usable SE,
    // only the coverage is NaN.
    if (s.count == 0.0) return {nan, nan, nan, 0.0};
    return {s.error / s.count, std::sqrt(s.squared / s.count),
            s.with_se > 0.0 ? s.covered / s.with_se : nan, s.count};
}

// The thirteen cells follow FACTOR_HEADER name by name, so a new factor goes in the same place in
// both. There is no comma at either end; the caller adds those.
std::string factor_cells(const Condition& c) {
    return std::to_string(c.items) + "," + std::to_string(c.reference_persons) + "," +
           std::to_string(c.focal_persons) + "," + cell(c.focal_mean) + "," + cell(c.focal_sd) + "," +
           c.dif_parameter + "," + cell(c.dif_size) + "," + cell(c.dif_share) + "," +
           std::to_string(c.dif_items()) + "," + std::to_string(c.anchors) + "," +
           linking_word(c.linking) + "," + model_word(c.parameters) + "," +
           (c.concurrent ? "concurrent" : "separate");
}
constexpr const char* FACTOR_HEADER =
    "items,reference_persons,focal_persons,focal_mean,focal_sd,dif_parameter,dif_size,dif_share,"
    "dif_items,anchors,linking,model,calibration";

ordered_json factors_json(const Condition& c) {
    ordered_json j;
    j["items"] = c.items;
    j["reference_persons"] = c.reference_persons;
    j["focal_persons"] = c.focal_persons;
    j["focal_mean"] = c.focal_mean;
    j["focal_sd"] = c.focal_sd;
    // A char is an integer type to the JSON library, so 'b' passed as it is would be written as
    // 98; the one-letter string keeps it a letter.
    j["dif_parameter"] = std::string(1, c.dif_parameter);
    j["dif_size"] = c.dif_size;
    j["dif_share"] = c.dif_share;
    j["dif_items"] = c.dif_items();
    j["anchors"] = c.anchors;
    j["linking"] = linking_word(c.linking);
    j["model"] = model_word(c.parameters);
    j["calibration"] = c.concurrent ? "concurrent" : "separate";
    return j;
}

// Writes one row for each condition and test, so 3 conditions with 7 tests give 21 rows. The
// factors, counts and recovery columns belong to the condition and repeat on each of its rows;
// averaging them over rows would weigh nothing new.
std::string summary_csv(const Design& d, const std::vector<ConditionSummary>& summary) {
    std::string t = "condition,";
    t += FACTOR_HEADER;
    t += ",replications,usable,not_converged,faults,not_usable_share,test,size,size_se,"
                    "null_tests,power,power_se,dif_tests";
    // Four columns for each quantity, in the order in which the inner loop below writes bias,
    // RMSE, coverage and count. Both loops run in Quantity order, and changing one alone would put
    // values under the wrong names.
    for (int q = 0; q < QUANTITY_COUNT; ++q) {
        const std::string n = quantity_name(static_cast<Quantity>(q));
        t += ",bias_" + n + ",rmse_" + n + ",coverage_" + n + ",count_" + n;
    }
    t += "\n";
    for (std::size_t k = 0; k < summary.size(); ++k) {
        const ConditionSummary& s = summary[k];
        for (std::size_t test = 0; test < d.tests.size(); ++test) {
            // The share of replications lost is 1 - usable / replications: 75 usable of 100 give
            // 0.25. The cast makes the division a floating one, and a condition without
            // replications gets an empty cell.
            t += std::to_string(k + 1) + "," + factor_cells(d.conditions[k]) + "," +
                 std::to_string(s.replications) + "," + std::to_string(s.usable) + "," +
                 std::to_string(s.not_converged) + "," + std::to_string(s.faults) + "," +
                 cell(s.replications ? 1.0 - double(s.usable) / s.replications : std::nan("")) + "," +
                 test_word(d.tests[test]) + "," + cell(s.size[test].rate()) + "," +
                 cell(s.size[test].se()) + "," + cell(s.size[test].tested) + "," +
                 cell(s.power[test].rate()) + "," + cell(s.power[test].se()) + "," +
                 cell(s.power[test].tested);
            for (const Sums& sums : s.recovery) {
                const Recovered r = recovered(sums);
                for (const double v : {r.bias, r.rmse, r.coverage, r.count}) {
                    t += ',';
                    t += cell(v);
                }
            }
            t += "\n";
        }
    }
    return t;
}

std::string summary_json(const Design& d, const std::vector<ConditionSummary>& summary) {
    ordered_json j;
    // Only the file's name is kept, so the folder it was read from does not show in the output.
    j["design"] = std::filesystem::path(d.file).filename().string();
    j["fingerprint"] = fingerprint(d);
    j["seed"] = d.seed;
    j["replications"] = d.replications;
    j["alpha"] = d.alpha;
    j["D"] = d.D;
    ordered_json tests = ordered_json::array();
    for (const Test t : d.tests) tests.push_back(test_word(t));
    j["tests"] = tests;
    ordered_json conditions = ordered_json::array();
    for (std::size_t k = 0; k < summary.size(); ++k) {
        const ConditionSummary& s = summary[k];
        ordered_json c;
        c["condition"] = k + 1;
        c["factors"] = factors_json(d.conditions[k]);
        c["replications"] = s.replications;
        c["usable"] = s.usable;
        c["not_converged"] = s.not_converged;
        c["faults"] = s.faults;
        c["first_fault"] = s.first_fault;
        // Keyed by the test's word, so a reader finds a test by name rather than by position;
        // ordered_json keeps the keys in the order of the design.
        ordered_json by_test;
        for (std::size_t t = 0; t < d.tests.size(); ++t) {
            ordered_json x;
            x["size"] = value(s.size[t].rate());
            x["size_se"] = value(s.size[t].se());
            x["null_tests"] = s.size[t].tested;
            x["power"] = value(s.power[t].rate());
            x["power_se"] = value(s.power[t].se());
            x["dif_tests"] = s.power[t].tested;
            by_test[test_word(d.tests[t])] = x;
        }
        c["tests"] = by_test;
        ordered_json recovery;
        for (int q = 0; q < QUANTITY_COUNT; ++q) {
            const Recovered r = recovered(s.recovery[static_cast<std::size_t>(q)]);
            // A braced list of pairs that each start with a string becomes a JSON object, here
            // with four members.
            recovery[quantity_name(static_cast<Quantity>(q))] = {
                {"bias", value(r.bias)}, {"rmse", value(r.rmse)},
                {"coverage", value(r.coverage)}, {"count", r.count}};
        }
        c["recovery"] = recovery;
        conditions.push_back(c);
    }
    j["conditions"] = conditions;
    return j.dump(2) + "\n";
}

// Lists each item of each record, those of failed and unconverged replications too; the status
// column is what tells them apart from the ones the summaries use.
std::string records_csv(const Design& d, const std::vector<PairRecord>& records) {
    std::string t = "condition,replication,item,dif,anchor,status";
    for (const Test test : d.tests) t += std::string(",") + test_word(test);
    t += "\n";
    const std::size_t tests = d.tests.size();
    for (const PairRecord& r : records) {
        const Condition& c = d.conditions[r.condition];
        std::string status = r.status;
        // A fault's text is free text. Turning separators, quotes and line breaks into spaces
        // keeps it in one cell without quoting; the record itself is not changed, as this works on
        // a copy.
        for (char& ch : status)
            if (ch == ',' || ch == '"' || ch == '\n' || ch == '\r') ch = ' ';
        for (std::int32_t i = 0; i < c.items; ++i) {
            t += std::to_string(r.condition + 1) + "," + std::to_string(r.replication + 1) + "," +
                 std::to_string(i + 1) + "," + (c.has_dif(i) ? "1" : "0") + "," +
                 (c.is_anchor(i) ? "1" : "0") + "," + status;
            for (std::size_t k = 0; k < tests; ++k) {
                const char v = r.decisions[static_cast<std::size_t>(i) * tests + k];
                t += ',';
                // The comma is written either way, so a test that was not made leaves an empty
                // cell and later columns keep their place: decisions "10-" give ",1,0,".
                if (v != '-') t += v;
            }
            t += "\n";
        }
    }
    return t;
}

// Meant for text between tags, where quotes need no escaping; a value placed in an attribute would
// need them escaped as well. Other bytes pass through unchanged.
std::string escaped(const std::string& text) {
    std::string out;
    for (const char ch : text) {
        if (ch == '<') out += "&lt;";
        else if (ch == '>') out += "&gt;";
        else if (ch == '&') out += "&amp;";
        else out += ch;
    }
    return out;
}

// Takes a share, not a percentage: 0.0523 gives "5.2". The standard errors go through it too, so
// they are in percentage points like the rates beside them.
std::string percent(double v) {
    if (!std::isfinite(v)) return "&ndash;";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", 100.0 * v);
    return text;
}

// Per test, a chart of size (grey) and power (blue) by condition, the
// level as a red line; then the table of both with their Monte Carlo SEs.
std::string html_page(const Design& d, const std::vector<ConditionSummary>& summary) {
    std::string h =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>Simulation "
        "study: " + escaped(std::filesystem::path(d.file).filename().string()) +
        "</title>\n<style>body{font-family:sans-serif;margin:2em}table{border-collapse:collapse}"
        "td,th{border:1px solid #ccc;padding:2px 6px;text-align:right}th{background:#eee}"
        "td.l,th.l{text-align:left}</style>\n</head>\n<body>\n<h1>Simulation study</h1>\n<p>Design " +
        escaped(std::filesystem::path(d.file).filename().string()) + ", fingerprint " + fingerprint(d) + ", seed " + std::to_string(d.seed) + "; " +
        std::to_string(d.conditions.size()) + " conditions of " + std::to_string(d.replications) +
        " replications; level " + shortest_text(d.alpha) + ".</p>\n<h2>Conditions</h2>\n<table>\n"
        "<tr><th>#</th><th class=\"l\">factors</th><th>usable</th><th>not converged</th><th>faults</th></tr>\n";
    for (std::size_t k = 0; k < summary.size(); ++k)
        h += "<tr><td>" + std::to_string(k + 1) + "</td><td class=\"l\">" +
             escaped(condition_label(d.conditions[k])) + "</td><td>" + std::to_string(summary[k].usable) +
             "</td><td>" + std::to_string(summary[k].not_converged) + "</td><td>" +
             std::to_string(summary[k].faults) + "</td></tr>\n";
    h += "</table>\n";
    // Each condition takes 40 units, after 40 on the left for the axis and with 20 spare on the
    // right, so 3 conditions give 180. The height is that of the plot alone; the svg gets 30 more
    // for the gap of 10 above and the numbers below.
    const double width = 40.0 * static_cast<double>(summary.size()) + 60.0, height = 160.0;
    for (std::size_t t = 0; t < d.tests.size(); ++t) {
        h += "<h2>" + std::string(test_word(d.tests[t])) + "</h2>\n";
        char head[160];
        std::snprintf(head, sizeof head,
                      "<svg width=\"%.0f\" height=\"%.0f\" role=\"img\" aria-label=\"size and power "
                      "by condition\">\n",
                      width, height + 30.0);
        h += head;
        for (std::size_t k = 0; k < summary.size(); ++k) {
            const double x = 40.0 + 40.0 * static_cast<double>(k);
            const double bars[2] = {summary[k].size[t].rate(), summary[k].power[t].rate()};
            for (int b = 0; b < 2; ++b) {
                // A rate without tests, such as the power of a condition without DIF, gets no bar;
                // the other bar keeps its place.
                if (!std::isfinite(bars[b])) continue;
                char rect[200];
                // In SVG y grows downwards, so a bar starts at its top: a rate of 0.75 gives y 50
                // and height 120, ending on the base line at 170. The second bar is shifted by 16,
                // one more than a bar's width.
                std::snprintf(rect, sizeof rect,
                              "<rect x=\"%.1f\" y=\"%.1f\" width=\"15\" height=\"%.1f\" fill=\"%s\">"
                              "<title>%s %.3f</title></rect>\n",
                              x + 16.0 * b, 10.0 + height * (1.0 - bars[b]), height * bars[b],
                              b == 0 ? "#999" : "#36c", b == 0 ? "size" : "power", bars[b]);
                h += rect;
            }
            char label[120];
            std::snprintf(label, sizeof label, "<text x=\"%.1f\" y=\"%.1f\" font-size=\"11\">%zu</text>\n",
                          x + 10.0, height + 25.0, k + 1);
            h += label;
        }
        char axis[400];
        // The level is placed on the bars' scale: 0.05 lies at y 162, with 1 at 10 and 0 at 170.
        // SVG paints in document order, so adding this after the bars puts the red line over them.
        // The text also closes the svg element opened by head, so it has to come last.
        std::snprintf(axis, sizeof axis,
                      "<line x1=\"35\" x2=\"%.1f\" y1=\"%.1f\" y2=\"%.1f\" stroke=\"red\"/>\n"
                      "<line x1=\"35\" x2=\"35\" y1=\"10\" y2=\"%.1f\" stroke=\"black\"/>\n"
                      "<text x=\"0\" y=\"15\" font-size=\"11\">1</text><text x=\"0\" y=\"%.1f\" "
                      "font-size=\"11\">0</text>\n</svg>\n",
                      width, 10.0 + height * (1.0 - d.alpha), 10.0 + height * (1.0 - d.alpha),
                      10.0 + height, 10.0 + height);
        h += axis;
        h += "<table>\n<tr><th>#</th><th>size %</th><th>MC SE</th><th>null tests</th><th>power %</th>"
             "<th>MC SE</th><th>DIF tests</th></tr>\n";
        for (std::size_t k = 0; k < summary.size(); ++k) {
            const Rate& s = summary[k].size[t];
            const Rate& p = summary[k].power[t];
            h += "<tr><td>" + std::to_string(k + 1) + "</td><td>" + percent(s.rate()) + "</td><td>" +
                 percent(s.se()) + "</td><td>" + shortest_text(s.tested) + "</td><td>" +
                 percent(p.rate()) + "</td><td>" + percent(p.se()) + "</td><td>" +
                 shortest_text(p.tested) + "</td></tr>\n";
        }
        h += "</table>\n";
    }
    h += "</body>\n</html>\n";
    return h;
}

}  // namespace

// Returns plain text; html_page escapes it before putting it in a table cell.
std::string condition_label(const Condition& c) {
    std::string t = "items " + std::to_string(c.items) + ", persons " +
                    std::to_string(c.reference_persons) + "/" + std::to_string(c.focal_persons) +
                    ", focal N(" + shortest_text(c.focal_mean) + ", " + shortest_text(c.focal_sd) + ")";
    // Goes by the number of DIF items rather than the share, so a size of 0 reads as no DIF, and
    // so does a share that rounds to no item, such as 0.1 of 4 items.
    if (c.dif_items() == 0) {
        t += ", no DIF";
    } else {
        t += ", DIF ";
        t += c.dif_parameter;
        // A negative size brings its own sign and a positive one is given a plus, as in "DIF b
        // +0.5 on 4 items".
        t += (c.dif_size > 0 ? " +" : " ") + shortest_text(c.dif_size) + " on " +
             std::to_string(c.dif_items()) + " items";
    }
    t += ", anchors " + (c.anchors == 0 ? std::string("all") : std::to_string(c.anchors)) + ", ";
    t += c.concurrent ? "concurrent" : std::string("separate, ") + linking_word(c.linking);
    t += std::string(", ") + model_word(c.parameters);
    return t;
}

StudyFiles study_files(const Design& design, const std::vector<PairRecord>& records) {
    const std::vector<ConditionSummary> summary = summarise(design, records);
    // The texts fill StudyFiles by position, so their order here has to be that of its members.
    return {summary_csv(design, summary), summary_json(design, summary), records_csv(design, records),
            html_page(design, summary)};
}

}  // namespace torvex::simulate
