/*
 * Writes the page's calibration section as HTML straight to the stream, from the calibration
 * records and the optional likelihood-ratio result held in the Outcome. write_calibration_section
 * puts out the table of calibrations, then their messages, then the item fit through
 * write_item_fit, and last the likelihood-ratio test when there is one. Group 0 is the reference
 * group and group 1 the focal group throughout, and an empty slot in o.calibrations means that the
 * group was not calibrated. Nothing is computed here beyond counts and one sum of persons: the
 * other figures are taken from the records.
 */
#include "html/calibration_section.hpp"

#include <string>
#include <utility>
#include <vector>

#include "html/text.hpp"

namespace torvex::html {

namespace {

// Labels may be fewer than the items, or blank for some, so both are tested before the number from
// 1 stands in: index 4 without a label becomes "5".
std::string item_name(const outcome::Outcome& o, std::size_t i) {
    return i < o.labels.size() && !o.labels[i].empty() ? o.labels[i] : std::to_string(i + 1);
}

// S-X^2 per group: how many items it was computed for and on how many
// complete cases, and a table of the items whose p-value is below the
// run's alpha (every item's figures are in the CSV and JSON outputs).
void write_item_fit(const outcome::Outcome& o, std::ostream& out) {
    // Both groups are gone through first and the misfitting items collected on the way, so that
    // one table after the paragraphs can hold them all, reference items before focal ones.
    out << "<h3>Item fit</h3>\n";
    std::vector<std::pair<std::size_t, std::size_t>> misfit;  // group, item
    // Items scored 0..m are fitted by Kang and Chen's generalisation over
    // their categories.
    bool scored = false;
    // One polytomous item is enough to change the method's name, and the same name then stands in
    // both groups' paragraphs.
    for (std::size_t i = 0; i < o.status.size(); ++i) scored = scored || o.is_polytomous_item(i);
    const char* method = scored ? "S-X2 (Orlando and Thissen; for items scored 0..m, Kang and Chen's "
                                  "generalisation over their categories)"
                                : "S-X2 (Orlando and Thissen)";
    for (std::size_t g = 0; g < o.calibrations.size(); ++g) {
        if (!o.calibrations[g]) continue;
        const outcome::CalibrationRecord& c = *o.calibrations[g];
        std::size_t computed = 0, below = 0;
        for (std::size_t i = 0; i < c.sx2_status.size(); ++i) {
            // Items with another status are left out of both counts, and their p is not looked at.
            // The text must match the status the calibration writes, letter for letter.
            if (c.sx2_status[i] != "computed") continue;
            ++computed;
            // The comparison is strict: with alpha 0.05 a p of exactly 0.05 is not listed, and a
            // NaN compares false and is not listed either.
            if (c.p_sx2[i] < o.alpha) {
                ++below;
                misfit.emplace_back(g, i);
            }
        }
        out << "<p>The " << (g == 0 ? "reference" : "focal") << " group: " << method << " of "
            << computed << " of " << c.sx2_status.size() << " items on "
            << rounded(c.fit_persons, 10) << " complete cases";
        if (c.fit_rows_incomplete > 0)
            out << " (" << c.fit_rows_incomplete << " rows with a missing response left out)";
        out << "; " << below << " with p below " << rounded(o.alpha) << ".</p>\n";
    }
    // Without misfit the heading and the groups' paragraphs stand alone, with no empty table under
    // them.
    if (misfit.empty()) return;
    out << "<table>\n<thead><tr><th>group</th><th>item</th><th>S-X2</th><th>df</th>"
           "<th>p</th></tr></thead>\n<tbody>\n";
    for (const auto& [g, i] : misfit) {
        // Holds a record for certain, as the loop above stores a group's index only after finding
        // its record.
        const outcome::CalibrationRecord& c = *o.calibrations[g];
        out << "<tr><td>" << (g == 0 ? "reference" : "focal") << "</td><td>"
            << escaped(item_name(o, i)) << "</td><td>" << rounded(c.sx2[i]) << "</td><td>"
            << c.sx2_df[i] << "</td><td>" << rounded(c.p_sx2[i]) << "</td></tr>\n";
    }
    out << "</tbody>\n</table>\n";
}

}  // namespace

void write_calibration_section(const outcome::Outcome& o, std::ostream& out) {
    // Leaves before the section tag is written, so a run without calibrations has no trace of it
    // on the page.
    if (!o.calibrations[0] && !o.calibrations[1]) return;
    out << "<section id=\"calibration\">\n<h2>Calibration</h2>\n"
           "<p>Groups given by their responses, calibrated by marginal maximum likelihood "
           "(ability N(0, 1) in each group); their estimates and covariance matrices went into "
           "every index below. Each item's standard errors, status and S-X2 item fit are in the "
           "CSV and JSON outputs.</p>\n<table>\n<thead><tr><th>group</th><th>status</th><th>cycles</th>"
           "<th>persons</th><th>items</th><th>points</th><th>log-likelihood</th><th>AIC</th>"
           "<th>BIC</th></tr></thead>\n<tbody>\n";
    for (std::size_t g = 0; g < o.calibrations.size(); ++g) {
        if (!o.calibrations[g]) continue;
        const outcome::CalibrationRecord& c = *o.calibrations[g];
        // A concurrent calibration is one model of both groups: one row.
        const bool joint = o.likelihood_ratio && g == 0 && o.calibrations[1];
        // In a likelihood-ratio run the focal group gets no row of its own, because the row of
        // group 0 speaks for the one model.
        if (o.likelihood_ratio && g == 1) continue;
        // The persons of both groups are added for the joint row, say 500 and 480 to 980. The
        // other figures, such as cycles and log-likelihood, are taken from the reference record
        // alone.
        const double persons = c.persons + (joint ? o.calibrations[1]->persons : 0.0);
        out << "<tr><td>" << (joint ? "both, in one model" : g == 0 ? "reference" : "focal")
            << "</td><td>" << escaped(c.status)
            << "</td><td>" << c.cycles << "</td><td>" << rounded(persons, 10) << "</td><td>"
            << c.items << "</td><td>" << c.points << "</td><td>" << rounded(c.log_likelihood, 8)
            << "</td><td>" << rounded(c.aic, 8) << "</td><td>" << rounded(c.bic, 8)
            << "</td></tr>\n";
    }
    out << "</tbody>\n</table>\n";
    // Messages are kept by group even when the table above showed one joint row, so the focal
    // group's are still printed here.
    for (std::size_t g = 0; g < o.calibrations.size(); ++g) {
        if (!o.calibrations[g] || o.calibrations[g]->messages.empty()) continue;
        out << "<p>The " << (g == 0 ? "reference" : "focal") << " group's calibration:";
        for (const std::string& m : o.calibrations[g]->messages) out << " " << escaped(m);
        out << "</p>\n";
    }
    write_item_fit(o, out);
    if (const auto& lr = o.likelihood_ratio) {
        out << "<h3>Likelihood-ratio test</h3>\n<p>Both groups calibrated in one model "
               "(concurrent calibration): the focal group's ability mean "
            << rounded(lr->mean) << " (SE " << rounded(lr->se_mean) << ") and SD "
            << rounded(lr->sd) << " (SE " << rounded(lr->se_sd)
            << ") on the reference scale; " << lr->rounds.size()
            << (lr->rounds.size() == 1 ? " round" : " rounds")
            << ". G2 of each item, its item free in each group against constrained equal, the "
               "anchors constrained in both.</p>\n<table>\n<thead><tr><th>item</th><th>G2</th>"
               "<th>df</th><th>p</th><th>adjusted p</th><th>flagged</th></tr></thead>\n<tbody>\n";
        for (std::size_t i = 0; i < lr->g2.size(); ++i) {
            // An item whose p-value is not to be shown keeps its row: G2 and adjusted p stay blank
            // and the status name takes the place of p. The lists of lr are read by the same item
            // index, so they must be as long as g2.
            const bool shown = outcome::p_shown(lr->status[i]);
            out << "<tr><td>" << escaped(i < o.labels.size() && !o.labels[i].empty() ? o.labels[i]
                                                                                    : std::to_string(i + 1))
                << "</td><td>" << (shown ? rounded(lr->g2[i]) : "") << "</td><td>" << lr->df[i]
                << "</td><td>" << (shown ? rounded(lr->p[i]) : status_name(lr->status[i]))
                << "</td><td>" << (shown ? rounded(lr->family.adjusted[i]) : "") << "</td><td>"
                << (lr->family.flagged[i] ? "yes" : "") << "</td></tr>\n";
        }
        out << "</tbody>\n</table>\n";
    }
    out << "</section>\n";
}

}  // namespace torvex::html
