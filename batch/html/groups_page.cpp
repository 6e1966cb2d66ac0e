/*
 * Writes the page of a several-group run from one finished GroupsOutcome, which it only reads.
 * write_groups_page first settles the tests, the columns and the filters, then streams the head,
 * the summary, the items table, the chart and the cards to out in that order. Two numberings meet
 * here: j is an item's place in g.joint, while items[k] is its number in group k's own outcome,
 * counted from 1, with 0 for an item the group does not hold. The keys of the tests tie the
 * summary's counts, the filters and the table's rows together.
 */
#include "html/groups_page.hpp"

#include <algorithm>
#include <numeric>
#include <string>

#include "html/chart.hpp"
#include "outcome/fields.hpp"
#include "html/items_table.hpp"
#include "html/linking_section.hpp"
#include "html/selection.hpp"
#include "html/tables.hpp"
#include "html/frame.hpp"
#include "html/item_plot.hpp"
#include "html/style.hpp"
#include "html/text.hpp"
#include "indices/curve.hpp"
#include "indices/item_curves.hpp"

namespace torvex::html {
namespace {

// A colour and a dash for each focal group, told apart in greyscale and by
// colour-blind readers (Okabe-Ito, after the reference's blue).
constexpr const char* GROUP_COLOURS[] = {"#D55E00", "#009E73", "#CC79A7", "#E69F00",
                                         "#56B4E9", "#000000", "#F0E442"};
// Both lists have seven entries and are indexed by k modulo their size, so an eighth group takes
// the first group's colour and dash again. The summary's squares, the legend and the cards' curves
// follow the same rule, which keeps a group's look the same across the page.
constexpr const char* GROUP_DASHES[] = {"7 4", "2 3", "9 3 2 3", "4 4", "12 4", "1 2", "6 2"};

// With linked set, the family that allows for the linking error stands for the joint test in the
// cards, the counts, the table and the chart. Its flagged and adjusted are indexed by joint item
// j, not by an item's number in a group.
const outcome::PFamily& shown_family(const outcome::GroupsOutcome& g) {
    return g.linked ? g.wald_linked : g.wald;
}
// Must follow the same switch as shown_family: a row prints the statistic and p from here beside
// the adjusted p from there, and the two have to belong to one test.
const outcome::JointResult& shown_test(const outcome::GroupsOutcome& g, const outcome::JointItem& item) {
    return g.linked ? item.wald_linked : item.wald;
}

// The test each group's own run makes of an item against the reference:
// Lord's chi-square, with the linking error when the run carried it.
struct PairTest {
    // Pointers to members let one choice of test be applied to any item of an outcome:
    // (o.results.*t.value)[i] reads the statistic, (o.results.*t.p)[i] its p, and o.*t.family the
    // flags and adjusted p. The statistic is what status_of is asked about, so it must name the
    // same test as the three pointers.
    outcome::Statistic statistic;
    const char* name;
    std::vector<float> outcome::ResultColumns::*value;
    std::vector<float> outcome::ResultColumns::*p;
    outcome::PFamily outcome::Outcome::*family;
};
// One item with a linked p to show is enough to switch the whole group to the linked test. The
// choice is made per outcome, not per item, so that a column has one heading and values of one
// kind; an item without a linked p then shows its status, not its plain chi-square.
PairTest pair_test(const outcome::Outcome& o) {
    for (std::size_t i = 0; i < o.status.size(); ++i)
        if (outcome::p_shown(outcome::status_of(o, i, outcome::Statistic::CHI_LINKED)))
            return {outcome::Statistic::CHI_LINKED, "\u03c7\u00b2 linked",
                    &outcome::ResultColumns::chi_square_linked, &outcome::ResultColumns::chi_square_linked_p,
                    &outcome::Outcome::chi_linked};
    // The plain test is also the answer for an outcome with no items, so callers get a test to
    // name either way.
    return {outcome::Statistic::CHI, "\u03c7\u00b2", &outcome::ResultColumns::chi_square,
            &outcome::ResultColumns::chi_square_p, &outcome::Outcome::chi};
}

// Samples the curve at 81 evenly spaced points, both edges of the frame included: from -4 to 4 the
// step is 0.1, so s = 0 gives -4, s = 40 gives 0 and s = 80 gives 4. The style goes into the tag
// as it stands and must be ready-made attributes.
void polyline(const Frame& f, const Curve& c, float D, const char* style, std::ostream& out) {
    out << "<polyline " << style << " points=\"";
    for (int s = 0; s <= 80; ++s) {
        const double theta = f.x_lo + (f.x_hi - f.x_lo) * s / 80.0;
        const float p = curve_height(static_cast<float>(theta), D, c.a, c.b, c.c);
        // Only the first point goes without a leading space. In an item_frame from -4 to 4, theta
        // 0 at height 0.5 lands at x = 46 + 0.5 * 242 = 167 and y = 175 - 0.5 * 145 = 102.5.
        out << (s ? " " : "") << coordinate(f.x(theta)) << "," << coordinate(f.y(p));
    }
    out << "\"/>\n";
}

// Heights already sampled (a polytomous item's expected scores over m, as
// its two-group plot has them).
void polyline(const Frame& f, const std::vector<float>& theta, const std::vector<float>& heights,
              const char* style, std::ostream& out) {
    out << "<polyline " << style << " points=\"";
    // theta sets the number of points, so heights needs at least as many entries. The heights must
    // already be divided by m, because the item frame maps 0 to 1 onto its full height.
    for (std::size_t s = 0; s < theta.size(); ++s)
        out << (s ? " " : "") << coordinate(f.x(theta[s])) << "," << coordinate(f.y(heights[s]));
    out << "\"/>\n";
}

// The first group's outcome holding joint item j, and the item's number in it.
std::pair<const outcome::Outcome*, std::size_t> first_holding(const outcome::GroupsOutcome& g,
                                                              const outcome::JointItem& item) {
    // Item numbers count from 1, so number 5 gives index 4. The pointer refers into g.pairs and is
    // valid only as long as g is; when it is null no group holds the item, and the 0 beside it
    // means nothing.
    for (std::size_t k = 0; k < g.pairs.size(); ++k)
        if (item.items[k] > 0) return {&g.pairs[k], static_cast<std::size_t>(item.items[k] - 1)};
    return {nullptr, 0};
}

// One item's card: the reference curve and each group's holding the item
// (a polytomous item's expected-score curves, on an axis from 0 to m).
void write_card(const outcome::GroupsOutcome& g, std::size_t j, std::ostream& out) {
    const outcome::JointItem& item = g.joint[j];
    // The first group that holds the item speaks for it: whether it is polytomous, its model and
    // its reference parameters are read from that outcome. Without such a group first is null and
    // polytomous stays false, which keeps the later uses of first and reference_item from
    // dereferencing null.
    const auto [first, first_item] = first_holding(g, item);
    const bool polytomous = first != nullptr && first->is_polytomous_item(first_item);
    const PolytomousItem* reference_item =
        polytomous ? &first->polytomous->reference[first_item] : nullptr;
    // The range from -4 to 4 recurs in the x ticks and in the PlotRange given to item_plot. The
    // three have to change together, or the curves and labels would no longer fit the frame.
    const Frame f = item_frame(-4.0, 4.0);
    // Only the shown joint Wald test marks the card as a whole; a flag from the area test or from
    // a group's own test marks just its row in the card's table.
    const bool flagged = shown_family(g).flagged[j];
    // The id and data-item count from 1, so joint item 0 becomes item-1. write_group_rows passes
    // the same j + 1 for the table's rows and number cells.
    out << "<figure class=\"item" << (flagged ? " flagged" : "") << "\" id=\"item-" << j + 1
        << "\" data-item=\"" << j + 1 << "\">\n<svg viewBox=\"0 0 " << ITEM_PLOT_WIDTH << " " << ITEM_PLOT_HEIGHT
        << "\" role=\"img\"><title>Item " << escaped(item.label)
        << ": the reference curve and every focal group's on the reference scale</title>\n<desc>The "
           "reference curve solid blue; dashed in each group's colour, the curves of";
    for (std::size_t k = 0; k < g.pairs.size(); ++k)
        if (item.items[k] != 0) out << " " << escaped(g.names[k]);
    out << ".</desc>\n";
    out << "<text class=\"plot-title\" x=\"" << ITEM_PLOT_WIDTH / 2 << "\" y=\"18\">Item "
        << escaped(item.label) << "</text>\n";
    out << "<rect class=\"frame\" x=\"" << coordinate(f.left) << "\" y=\"" << coordinate(f.top)
        << "\" width=\"" << coordinate(f.right - f.left) << "\" height=\""
        << coordinate(f.bottom - f.top) << "\"/>\n";
    for (int t = -4; t <= 4; t += 2)
        out << "<text class=\"x-tick\" x=\"" << coordinate(f.x(t)) << "\" y=\""
            << coordinate(f.bottom + 14) << "\">" << t << "</text>\n";
    // The frame runs from 0 to 1 for both kinds of item and only the labels change: with 3 steps
    // the ticks at 0, 0.5 and 1 read 0, 1.5 and 3.
    for (double p : {0.0, 0.5, 1.0})
        out << "<text class=\"y-tick\" x=\"" << coordinate(f.left - 4) << "\" y=\""
            << coordinate(f.y(p) + 3) << "\">"
            << number(polytomous ? p * reference_item->steps : p) << "</text>\n";
    if (polytomous)
        out << "<text class=\"axis-label\" x=\"12\" y=\"" << coordinate((f.top + f.bottom) / 2)
            << "\" transform=\"rotate(-90 12 " << coordinate((f.top + f.bottom) / 2)
            << ")\">expected score</text>\n";
    out << "<text class=\"axis-label\" x=\"" << coordinate((f.left + f.right) / 2) << "\" y=\""
        << coordinate(f.bottom + 30) << "\">\u03b8 (reference scale)</text>\n";
    // A card has one reference curve, taken from the first group holding the item; later groups
    // add only their focal curve. It is written before the focal curves, so SVG paints them over
    // it.
    bool drawn_reference = false;
    for (std::size_t k = 0; k < g.pairs.size(); ++k) {
        if (item.items[k] == 0) continue;
        const outcome::Outcome& o = g.pairs[k];
        const auto i = static_cast<std::size_t>(item.items[k] - 1);
        // The colour and dash go by the group's own k, so a group skipped on this card does not
        // shift the look of the others. The string needs a name because polyline takes a const
        // char*, and c_str() is valid only while style lives.
        const std::string style = "fill=\"none\" stroke-width=\"2.2\" stroke=\"" +
                                  std::string(GROUP_COLOURS[k % std::size(GROUP_COLOURS)]) +
                                  "\" stroke-dasharray=\"" +
                                  GROUP_DASHES[k % std::size(GROUP_DASHES)] + "\"";
        if (polytomous) {
            // Asks for 81 points, as many as the other polyline takes over the same range.
            const ItemPlot plot = item_plot(o, i, PlotRange{-4.0f, 4.0f, false}, 81);
            if (!drawn_reference) {
                polyline(f, plot.theta, plot.reference, "class=\"reference\"", out);
                drawn_reference = true;
            }
            // The title inside the g element lets a browser show the group's name when the pointer
            // rests on the curve.
            out << "<g><title>" << escaped(g.names[k]) << "</title>\n";
            polyline(f, plot.theta, plot.focal, style.c_str(), out);
            out << "</g>\n";
            continue;
        }
        // The group's own run goes in, as the equating constants A and K are kept per run. D is
        // taken from that run too when the curve is drawn.
        const ItemCurves curves = item_curves(o.run, o.reference.item(i), o.focal.item(i));
        if (!drawn_reference) {
            polyline(f, curves.reference, o.run.D, "class=\"reference\"", out);
            drawn_reference = true;
        }
        out << "<g><title>" << escaped(g.names[k]) << "</title>\n";
        polyline(f, curves.focal, o.run.D, style.c_str(), out);
        out << "</g>\n";
    }
    out << "</svg>\n<figcaption>";
    if (flagged) out << "<span class=\"badge\">flagged</span>";
    if (polytomous) {
        // The item's model and the reference's parameters.
        out << escaped(item_model_name(first->polytomous->models[first_item])) << ", "
            << reference_item->categories() << " categories: a " << rounded(static_cast<float>(reference_item->a))
            << ", b";
        for (int k = 0; k < reference_item->steps; ++k)
            out << (k ? ", " : " ") << rounded(static_cast<float>(reference_item->b[static_cast<std::size_t>(k)]));
        out << " (reference); ";
    }
    out << item.groups << (item.groups == 1 ? " focal group holds" : " focal groups hold")
        << " the item.\n<table class=\"card-stats\"><thead><tr><th class=\"text\" scope=\"col\">test</th>"
           "<th scope=\"col\">value</th><th scope=\"col\">df</th><th scope=\"col\">p</th>"
           "<th scope=\"col\">adj. p</th></tr></thead><tbody>";
    // Writes one row for item j of this card; family must be the one that t belongs to. A result
    // that was not computed has no numbers to print, so its status fills the four cells of value,
    // df, p and adjusted p as one.
    auto joint_row = [&](const char* name, const outcome::JointResult& t, const outcome::PFamily& family) {
        out << "<tr" << (family.flagged[j] ? " class=\"flagged\"" : "") << "><td class=\"text\">" << name
            << "</td>";
        if (t.status == outcome::Status::Computed)
            out << "<td>" << rounded(t.statistic) << "</td><td>" << t.df << "</td><td>" << rounded(t.p_value)
                << "</td><td>" << rounded(family.adjusted[j]) << "</td></tr>";
        else
            out << "<td class=\"na\" colspan=\"4\">" << outcome::status_name(t.status) << "</td></tr>";
    };
    joint_row(g.linked ? "joint Wald \u03c7\u00b2 linked" : "joint Wald \u03c7\u00b2", shown_test(g, item),
              shown_family(g));
    // Without areas the card has no row for the area test. The result and the family are switched
    // by g.linked together, as for the Wald test.
    if (g.areas)
        joint_row(g.linked ? "joint area linked" : "joint area", g.linked ? item.area_linked : item.area,
                  g.linked ? g.area_linked : g.area);
    // Each group's own test of the item against the reference.
    for (std::size_t k = 0; k < g.pairs.size(); ++k) {
        // A group that does not hold the item simply gets no row here, unlike in the items table,
        // where its cells must be filled to keep the columns aligned.
        if (item.items[k] == 0) continue;
        const outcome::Outcome& o = g.pairs[k];
        const auto i = static_cast<std::size_t>(item.items[k] - 1);
        const PairTest t = pair_test(o);
        const outcome::Status status = outcome::status_of(o, i, t.statistic);
        // A flag counts only when the p may be shown, the same condition as in group_flags, so the
        // card and the table agree. The df cell below stays empty to keep p and adjusted p under
        // their headings.
        out << "<tr" << ((o.*t.family).flagged[i] && outcome::p_shown(status) ? " class=\"flagged\"" : "")
            << "><td class=\"text\">" << escaped(g.names[k]) << ": " << t.name << "</td>";
        if (outcome::p_shown(status))
            out << "<td>" << rounded((o.results.*t.value)[i]) << "</td><td></td><td>"
                << rounded((o.results.*t.p)[i]) << "</td><td>" << rounded((o.*t.family).adjusted[i])
                << "</td></tr>";
        else
            out << "<td class=\"na\" colspan=\"4\">" << outcome::status_name(status) << "</td></tr>";
    }
    out << "</tbody></table>\n</figcaption>\n</figure>\n";
}

// The tests of the several-group page that flag items: the joint Wald test
// (with the linking error when computed), the joint area test, and each
// group's own chi-square against the reference.
struct GroupTest {
    // The key links a count in the summary, a filter and the flagged rows, so it must be unique
    // within the list. A test is joint when family is set and a group's own when it is null; only
    // then is group read, as an index into g.pairs.
    std::string key, name, kind;
    std::size_t group = 0;  // of a group's own test
    const outcome::PFamily* family = nullptr;  // of a joint test
};

std::vector<GroupTest> group_tests(const outcome::GroupsOutcome& g) {
    std::vector<GroupTest> tests;
    // Without matrices the list is empty, so the summary leaves out its table of counts and no row
    // carries a flag. The first pair's run answers for the whole page; group_columns and
    // write_group_rows make the same check, and the three have to stay alike.
    if (g.pairs.empty() || !g.pairs.front().run.has_matrices) return tests;
    // The key has to begin with "wald", because group_tests_item tells the Wald test from the area
    // test by that prefix. The family pointer refers into g, so the list must not outlive it.
    tests.push_back({g.linked ? "wald_linked" : "wald", g.linked ? "joint Wald linked" : "joint Wald",
                     g.linked ? "joint, linking-aware" : "joint", 0, &shown_family(g)});
    if (g.areas)
        tests.push_back({g.linked ? "area_linked" : "area", g.linked ? "joint area linked" : "joint area",
                         g.linked ? "joint, linking-aware" : "joint", 0, g.linked ? &g.area_linked : &g.area});
    // Keys count groups from 1, so k = 0 gives pair-1, while group keeps the index itself.
    for (std::size_t k = 0; k < g.pairs.size(); ++k) {
        const PairTest t = pair_test(g.pairs[k]);
        tests.push_back({"pair-" + std::to_string(k + 1), g.names[k] + " " + t.name,
                         t.statistic == outcome::Statistic::CHI_LINKED ? "group, linking-aware" : "group", k,
                         nullptr});
    }
    return tests;
}

// A joint family is indexed by j directly, but a group's own family by the item's place in that
// group: if items[t.group] is 5, the flag is at index 4. An item the group does not hold is never
// flagged, and a group's flag is ignored when its p is not shown.
bool group_flags(const outcome::GroupsOutcome& g, const GroupTest& t, std::size_t j) {
    if (t.family) return t.family->flagged[j];
    const int number = g.joint[j].items[t.group];
    if (number == 0) return false;
    const outcome::Outcome& o = g.pairs[t.group];
    const auto i = static_cast<std::size_t>(number - 1);
    const PairTest p = pair_test(o);
    return outcome::p_shown(outcome::status_of(o, i, p.statistic)) && (o.*p.family).flagged[i];
}

// Says whether the test gave the item a result, flagged or not, which the summary counts as
// tested. For a joint test the key's prefix picks Wald or area, and g.linked picks the version
// with or without the linking error.
bool group_tests_item(const outcome::GroupsOutcome& g, const GroupTest& t, std::size_t j) {
    if (t.family) {
        const outcome::JointResult& r =
            t.key.rfind("wald", 0) == 0 ? shown_test(g, g.joint[j]) : g.linked ? g.joint[j].area_linked : g.joint[j].area;
        return r.status == outcome::Status::Computed;
    }
    const int number = g.joint[j].items[t.group];
    // Zero must be caught before the subtraction below: 0 - 1 cast to size_t would be a huge
    // index.
    if (number == 0) return false;
    const outcome::Outcome& o = g.pairs[t.group];
    return outcome::p_shown(outcome::status_of(o, static_cast<std::size_t>(number - 1), pair_test(o).statistic));
}

void write_groups_summary(const outcome::GroupsOutcome& g, const std::vector<GroupTest>& tests,
                          std::ostream& out) {
    // Null for a run with no groups. The model and level entries, which need a run, are then left
    // out, and the rest of the summary is still written.
    const outcome::Outcome* first = g.pairs.empty() ? nullptr : &g.pairs.front();
    out << "<section id=\"summary\" aria-label=\"Summary\">\n<dl class=\"summary\">\n";
    if (first)
        out << "<dt>Model</dt><dd>" << parameters_words(first->run.model) << " logistic, "
            << (first->run.has_matrices ? "with" : "without") << " variance-covariance matrices</dd>\n";
    out << "<dt>Items</dt><dd>" << g.joint.size() << "</dd>\n<dt>Groups</dt><dd>the reference and "
        << g.names.size() << " focal groups, each against the reference</dd>\n"
        << "<dt>Wald tests' parameters</dt><dd>" << escaped(g.parameterisation) << "</dd>\n";
    if (first)
        out << "<dt>Level</dt><dd>\u03b1 = " << number(first->alpha) << ", adjusted over "
            << escaped(g.adjust_over) << "</dd>\n";
    out << "</dl>\n<table id=\"summary-groups\" class=\"counts\"><thead><tr><th class=\"text\" "
           "scope=\"col\">focal group</th><th scope=\"col\">items</th><th scope=\"col\">A</th>"
           "<th scope=\"col\">SE(A)</th><th scope=\"col\">K</th><th scope=\"col\">SE(K)</th>"
           "<th class=\"text\" scope=\"col\">method</th><th scope=\"col\">DTF</th></tr></thead>\n<tbody>\n";
    for (std::size_t k = 0; k < g.pairs.size(); ++k) {
        const outcome::Outcome& o = g.pairs[k];
        // The conditional yields a temporary optional, and binding it to a const reference keeps
        // it alive to the end of the loop body. It is empty both when there was no linking and
        // when the linking has no error, and the two SE cells are blank in either case.
        const auto& error = o.linking ? o.linking->error : std::nullopt;
        out << "<tr><td class=\"text\"><span style=\"color:" << GROUP_COLOURS[k % std::size(GROUP_COLOURS)]
            << "\">\u25a0</span> " << escaped(g.names[k]) << "</td><td>" << o.status.size() << "</td><td>"
            << rounded(o.run.equating.A) << "</td><td>" << (error ? rounded(error->se_A) : "") << "</td><td>"
            << rounded(o.run.equating.K) << "</td><td>" << (error ? rounded(error->se_K) : "")
            << "</td><td class=\"text\">" << (o.linking ? method_name(o.linking->settings.method) : "given")
            << "</td><td>" << (outcome::values_shown(o.dfit.dtf) ? rounded(o.dfit.DTF) : "") << "</td></tr>\n";
    }
    out << "</tbody></table>\n";
    if (!tests.empty()) {
        out << "<p class=\"counts-note\">Items flagged per test (after the adjustment); a count shows "
               "those items in the table</p>\n<table id=\"summary-counts\" class=\"counts\">\n<thead><tr>"
               "<th class=\"text\" scope=\"col\">test</th><th class=\"text\" scope=\"col\">kind</th>"
               "<th scope=\"col\">tested</th><th scope=\"col\">flagged</th></tr></thead>\n<tbody>\n";
        // Counts an item once however many tests flag it, so the last row can be smaller than the
        // sum of the rows above: an item flagged by the joint test and by one group's test adds 1
        // to each of those rows but only 1 here.
        std::size_t any = 0;
        for (std::size_t j = 0; j < g.joint.size(); ++j) {
            bool f = false;
            for (const GroupTest& t : tests) f = f || group_flags(g, t, j);
            any += f;
        }
        for (const GroupTest& t : tests) {
            // The bool results add as 0 or 1. Both counts run over every joint item, whether or
            // not the table has a row for it.
            std::size_t tested = 0, flagged = 0;
            for (std::size_t j = 0; j < g.joint.size(); ++j) {
                tested += group_tests_item(g, t, j);
                flagged += group_flags(g, t, j);
            }
            // The key appears in data-test, data-filter and the #flag- anchor, and is the same
            // string that write_group_rows gives to the rows this test flags, so a count can be
            // matched with its items.
            out << "<tr data-test=\"" << t.key << "\"><td class=\"text\">" << escaped(t.name)
                << "</td><td class=\"text\">" << t.kind << "</td><td>" << tested
                << "</td><td><a class=\"count\" data-filter=\"" << t.key << "\" href=\"#flag-" << t.key
                << "\">" << flagged << "</a></td></tr>\n";
        }
        out << "<tr data-test=\"any\" class=\"total\"><td class=\"text\">any test</td><td class=\"text\">"
               "</td><td>"
            << g.joint.size() << "</td><td><a class=\"count\" data-filter=\"any\" href=\"#flag-any\">" << any
            << "</a></td></tr>\n</tbody>\n</table>\n";
    }
    out << "</section>\n";
}

// The items table's columns: the joint tests (group "joint"), and each
// group's own test (group "pairs").
std::vector<TableColumn> group_columns(const outcome::GroupsOutcome& g) {
    // The order of the columns fixes the order of the cells in write_group_rows, so a column added
    // here needs a cell there. With the area test and two groups there are 4 + 4 + 3 + 4 = 15
    // columns; without matrices, only these four.
    std::vector<TableColumn> c = {{"item", "", "item", "", "the item's number; links to its card", false},
                                  {"label", "", "label", "", "", true},
                                  {"flags", "", "flagged by", "", "the tests that flagged the item", true},
                                  {"groups", "", "groups", "", "the focal groups holding the item", false}};
    if (g.pairs.empty() || !g.pairs.front().run.has_matrices) return c;
    const char* wald = g.linked ? "Wald linked" : "Wald";
    c.push_back({"wald", "joint", "\u03c7\u00b2", wald, "the joint Wald statistic", false});
    c.push_back({"df_wald", "joint", "df", wald, "", false});
    c.push_back({"p_wald", "joint", "p", wald, "", false});
    c.push_back({"p_wald_adjusted", "joint", "adj. p", wald, "the flag follows it", false});
    // The area test gets three columns, not four: its degrees of freedom are left out, which is
    // why write_group_rows passes false for df.
    if (g.areas) {
        const char* area = g.linked ? "area linked" : "area";
        c.push_back({"area", "joint", "\u03c7\u00b2", area, "the joint test of the signed areas", false});
        c.push_back({"p_area", "joint", "p", area, "", false});
        c.push_back({"p_area_adjusted", "joint", "adj. p", area, "", false});
    }
    // Each group gets its two columns even if it lacks some items. The rows call pair_test on the
    // same outcome again, so heading and values are of the same statistic.
    for (std::size_t k = 0; k < g.pairs.size(); ++k) {
        c.push_back({"chi_" + std::to_string(k + 1), "pairs", pair_test(g.pairs[k]).name, escaped(g.names[k]),
                     "", false});
        c.push_back({"p_chi_" + std::to_string(k + 1), "pairs", "adj. p", escaped(g.names[k]), "", false});
    }
    return c;
}

// rows holds joint item indices in the order to print. has_card is indexed by joint item, not by
// position in rows, so it needs an entry for every item of g.joint.
void write_group_rows(const outcome::GroupsOutcome& g, const std::vector<GroupTest>& tests,
                      const std::vector<std::size_t>& rows, const std::vector<bool>& has_card,
                      std::ostream& out) {
    const bool tested = !g.pairs.empty() && g.pairs.front().run.has_matrices;
    for (std::size_t j : rows) {
        const outcome::JointItem& item = g.joint[j];
        std::vector<std::string> keys;
        std::string names;
        // keys and names grow in step, in the order of tests. The names are escaped here because
        // the joined text goes both into the cell and into its title attribute.
        for (const GroupTest& t : tests) {
            if (!group_flags(g, t, j)) continue;
            keys.push_back(t.key);
            names += (names.empty() ? "" : ", ") + escaped(t.name);
        }
        write_row_start(j + 1, keys, "", out);
        write_number_cell(j + 1, has_card[j], out);
        // A list of names longer than 16 bytes, counted after escaping, is repeated as a title:
        // "joint Wald" has 10 and gets none, "joint Wald linked" has 17 and gets one.
        out << "<td class=\"text\">" << escaped(item.label) << "</td><td class=\"text\""
            << (names.size() > 16 ? " title=\"" + names + "\"" : "") << ">" << names << "</td><td>"
            << item.groups << "</td>";
        if (!tested) {
            out << "</tr>\n";
            continue;
        }
        // Writes as many cells for a result that was not computed as for one that was: four with
        // df, three without. An uneven count would shift the rest of the row under the wrong
        // headings.
        auto joint = [&](const outcome::JointResult& r, const outcome::PFamily& family, bool df) {
            if (r.status != outcome::Status::Computed) {
                out << "<td class=\"na\">" << outcome::status_name(r.status) << "</td>"
                    << (df ? "<td class=\"na\"></td>" : "") << "<td class=\"na\"></td><td class=\"na\"></td>";
                return;
            }
            out << "<td>" << rounded(r.statistic) << "</td>";
            if (df) out << "<td>" << r.df << "</td>";
            out << "<td>" << rounded(r.p_value) << "</td><td>" << rounded(family.adjusted[j]) << "</td>";
        };
        joint(shown_test(g, item), shown_family(g), true);
        if (g.areas) joint(g.linked ? item.area_linked : item.area, g.linked ? g.area_linked : g.area, false);
        for (std::size_t k = 0; k < g.pairs.size(); ++k) {
            // Two cells again, to match the group's two columns. The check also has to come before
            // the subtraction that gives i.
            if (item.items[k] == 0) {
                out << "<td class=\"na\">not held</td><td class=\"na\"></td>";
                continue;
            }
            const outcome::Outcome& o = g.pairs[k];
            const auto i = static_cast<std::size_t>(item.items[k] - 1);
            const PairTest t = pair_test(o);
            const outcome::Status status = outcome::status_of(o, i, t.statistic);
            if (outcome::p_shown(status))
                out << "<td>" << rounded((o.results.*t.value)[i]) << "</td><td>"
                    << rounded((o.*t.family).adjusted[i]) << "</td>";
            else
                out << "<td class=\"na\">" << outcome::status_name(status) << "</td><td class=\"na\"></td>";
        }
        out << "</tr>\n";
    }
}

}  // namespace

void write_groups_page(const outcome::GroupsOutcome& g, std::ostream& out) {
    // The title and the version are taken from the first group's outcome; with no groups, or an
    // empty title, a fixed heading is used.
    const std::string title =
        g.pairs.empty() || g.pairs.front().title.empty() ? std::string("TORVEX run") : g.pairs.front().title;
    const std::string version = g.pairs.empty() ? std::string() : g.pairs.front().version;
    const std::vector<GroupTest> tests = group_tests(g);
    const std::vector<TableColumn> columns = group_columns(g);
    std::vector<ColumnGroup> groups = {{"joint", "joint tests"}, {"pairs", "each group's test"}};
    // Has to run before write_group_rules and write_table_start, so that the style rules in the
    // head and the table itself work from the same choice of shown groups.
    choose_shown_groups(groups, columns, DEFAULT_FIGURE_COLUMNS);
    // The filters repeat the keys of the tests, and "any" matches the last row of the summary's
    // counts. With no tests it is the only filter.
    std::vector<FilterChoice> filters = {{"any", "flagged by any test"}};
    for (const GroupTest& t : tests) filters.push_back({t.key, "flagged by " + t.name});
    out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           "<title>"
        << escaped(title) << " \u2013 several focal groups</title>\n<style>" << STYLE;
    write_group_rules(columns, groups, out);
    out << "</style>\n</head>\n<body>\n<header>\n<h1>" << escaped(title) << "</h1>\n";
    write_groups_summary(g, tests, out);
    out << "</header>\n<nav><a href=\"#table\">Table</a><a href=\"#chart\">Chart</a>"
           "<a href=\"#items\">Item curves</a></nav>\n<main>\n";

    // The cards: every item, or past MOST_GROUP_CARDS the flagged ones.
    const outcome::PFamily& family = shown_family(g);
    // The items the joint test flagged, by falling statistic. stable_sort leaves equal statistics
    // in item order, so a tie at a cut-off goes to the earlier item. The cards, the rows and the
    // chart share this list.
    std::vector<std::size_t> ranked;
    for (std::size_t j = 0; j < g.joint.size(); ++j)
        if (family.flagged[j]) ranked.push_back(j);
    std::stable_sort(ranked.begin(), ranked.end(), [&](std::size_t x, std::size_t y) {
        const outcome::JointResult& a = shown_test(g, g.joint[x]);
        const outcome::JointResult& b = shown_test(g, g.joint[y]);
        return a.statistic > b.statistic;
    });
    std::vector<std::size_t> cards(g.joint.size());
    std::iota(cards.begin(), cards.end(), std::size_t{0});
    // Past the limit the ranking picks the items and the second sort puts them back in item order.
    // Of 500 items with 230 flagged, the 200 largest get a card; with 30 flagged, those 30; with
    // none, there are no cards. The min keeps the range inside ranked.
    if (cards.size() > MOST_GROUP_CARDS) {
        cards.assign(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(
                                                         std::min(ranked.size(), MOST_GROUP_CARDS)));
        std::sort(cards.begin(), cards.end());
    }
    // A row may have no card, since cards and rows are cut at limits of their own; this tells
    // write_group_rows which item numbers have one.
    std::vector<bool> has_card(g.joint.size(), false);
    for (std::size_t j : cards) has_card[j] = true;

    out << "<section id=\"table\">\n<h2>Items</h2>\n<p>The joint tests of every item over the groups "
           "that hold it, and each group's own test against the reference, rounded to four "
           "significant digits (the CSV outputs keep full precision); an item's number leads to its "
           "card.</p>\n";
    // Past ALL_SHOWN items the table holds the flagged ones, the largest
    // statistics first up to MOST_ROWS, in item order, as the two-group page.
    std::vector<std::size_t> rows(g.joint.size());
    std::iota(rows.begin(), rows.end(), std::size_t{0});
    // Only the joint Wald test decides here: past the threshold, an item flagged just by the area
    // test or by a group's own test gets no row.
    if (rows.size() > ALL_SHOWN) {
        rows.assign(ranked.begin(),
                    ranked.begin() + static_cast<std::ptrdiff_t>(std::min(ranked.size(), MOST_ROWS)));
        std::sort(rows.begin(), rows.end());
        out << "<p class=\"note\">This test has " << g.joint.size() << " items, more than " << ALL_SHOWN
            << ": the table holds " << rows.size() << " of the " << ranked.size()
            << " items the joint test flagged, those with the largest statistics, in item order. The "
               "CSV outputs hold every item.</p>\n";
    }
    // The number of rows is passed on here, so the cut above must already be made.
    write_table_start(columns, groups, filters, rows.size(), out);
    write_group_rows(g, tests, rows, has_card, out);
    write_table_end(out);
    out << "</section>\n";

    // The chart: the joint statistic of every item in increasing order.
    StatisticChart chart;
    chart.name = g.linked ? "Joint Wald \u03c7\u00b2 with the linking error" : "Joint Wald \u03c7\u00b2";
    std::vector<std::string> labels;
    // values, flagged and labels get one entry per joint item, so index j means the same item in
    // each of them and in ranked. A result that was not computed becomes an empty optional, not 0,
    // which would read as a real statistic.
    for (std::size_t j = 0; j < g.joint.size(); ++j) {
        const outcome::JointResult& t = shown_test(g, g.joint[j]);
        chart.values.push_back(t.status == outcome::Status::Computed ? std::optional<float>(t.statistic)
                                                                       : std::nullopt);
        chart.flagged.push_back(family.flagged[j]);
        labels.push_back(g.joint[j].label);
    }
    chart.note = "Flagged (black): the joint test's adjusted p-value below alpha; the degrees of "
                 "freedom grow with the groups that hold an item.";
    // Without matrices there are no joint tests to draw, so the whole section is left out.
    if (!g.pairs.empty() && g.pairs.front().run.has_matrices) {
        out << "<section id=\"chart\">\n<h2>" << escaped(chart.name) << " of every item</h2>\n";
        write_chart_svg(chart, labels, ranked, "chart", out);
        out << "<p>" << escaped(chart.note) << "</p>\n</section>\n";
    }

    out << "<section id=\"items\">\n<h2>Item curves</h2>\n<p class=\"legend\">The reference "
           "curve (solid blue) and each focal group's on the reference scale:";
    // g.names runs parallel to g.pairs, so sample k shows the colour and dash that group k has on
    // the cards.
    for (std::size_t k = 0; k < g.names.size(); ++k)
        out << " <svg style=\"display:inline;width:36px;height:10px\" viewBox=\"0 0 36 10\" "
               "aria-hidden=\"true\"><line x1=\"0\" y1=\"5\" x2=\"36\" y2=\"5\" stroke-width=\"2.2\" stroke=\""
            << GROUP_COLOURS[k % std::size(GROUP_COLOURS)] << "\" stroke-dasharray=\""
            << GROUP_DASHES[k % std::size(GROUP_DASHES)] << "\"/></svg> " << escaped(g.names[k])
            << (k + 1 < g.names.size() ? "," : ".");
    // True only when the limit cut the list of cards, as otherwise there is one for every item.
    if (cards.size() < g.joint.size())
        out << " The " << cards.size() << " flagged items with the largest statistics; the CSV "
               "outputs hold every item.";
    out << "</p>\n<div class=\"items\">\n";
    for (std::size_t j : cards) write_card(g, j, out);
    out << "</div>\n</section>\n</main>\n<footer>Written by TORVEX " << escaped(version)
        << ".</footer>\n</body>\n</html>\n";
}

}  // namespace torvex::html
