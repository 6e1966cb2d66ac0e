#include "html/calibration_section.hpp"

#include <string>

#include "html/text.hpp"

namespace torvex::html {

void write_calibration_section(const outcome::Outcome& o, std::ostream& out) {
    if (!o.calibrations[0] && !o.calibrations[1]) return;
    out << "<section id=\"calibration\">\n<h2>Calibration</h2>\n"
           "<p>Groups given by their responses, calibrated by marginal maximum likelihood "
           "(ability N(0, 1) in each group); their estimates and covariance matrices went into "
           "every index below. Each item's standard errors and status are in the CSV and JSON "
           "outputs.</p>\n<table>\n<thead><tr><th>group</th><th>status</th><th>cycles</th>"
           "<th>persons</th><th>items</th><th>points</th><th>log-likelihood</th><th>AIC</th>"
           "<th>BIC</th></tr></thead>\n<tbody>\n";
    for (std::size_t g = 0; g < o.calibrations.size(); ++g) {
        if (!o.calibrations[g]) continue;
        const outcome::CalibrationRecord& c = *o.calibrations[g];
        out << "<tr><td>" << (g == 0 ? "reference" : "focal") << "</td><td>" << escaped(c.status)
            << "</td><td>" << c.cycles << "</td><td>" << rounded(c.persons, 10) << "</td><td>"
            << c.items << "</td><td>" << c.points << "</td><td>" << rounded(c.log_likelihood, 8)
            << "</td><td>" << rounded(c.aic, 8) << "</td><td>" << rounded(c.bic, 8)
            << "</td></tr>\n";
    }
    out << "</tbody>\n</table>\n";
    for (std::size_t g = 0; g < o.calibrations.size(); ++g) {
        if (!o.calibrations[g] || o.calibrations[g]->messages.empty()) continue;
        out << "<p>The " << (g == 0 ? "reference" : "focal") << " group's calibration:";
        for (const std::string& m : o.calibrations[g]->messages) out << " " << escaped(m);
        out << "</p>\n";
    }
    out << "</section>\n";
}

}  // namespace torvex::html
