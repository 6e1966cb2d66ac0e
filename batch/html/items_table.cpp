/*
 * Writes the items table as HTML in pieces that the caller puts in order: the group rules in the
 * page's head, then the table's start, the rows, and its end. choose_shown_groups comes first,
 * since the start ticks the boxes from the shown flags it sets. The column list ties the pieces
 * together: rules, header and row cells must follow the same order, because a column is hidden by
 * its position.
 */
#include "html/items_table.hpp"

#include "html/script.hpp"
#include "html/text.hpp"

namespace torvex::html {

// Takes the groups greedily and overwrites any earlier shown flag. With a budget of 10 and widths
// 6, 5 and 3, the first is shown, the second would make 11 and is hidden, and the third still fits
// at 9. Columns without a group are not counted.
void choose_shown_groups(std::vector<ColumnGroup>& groups, const std::vector<TableColumn>& columns,
                         std::size_t budget) {
    std::size_t used = 0;
    for (ColumnGroup& g : groups) {
        std::size_t width = 0;
        for (const TableColumn& c : columns) width += c.group == g.key;
        g.shown = used + width <= budget;
        if (g.shown) used += width;
    }
}

void write_group_rules(const std::vector<TableColumn>& columns,
                       const std::vector<ColumnGroup>& groups, std::ostream& out) {
    // Hiding a group: its columns' cells, by their place in the row (every
    // row has a cell in every column), while its box is unticked.
    for (const ColumnGroup& g : groups) {
        // The selectors of one group are joined by commas into a single rule, and a group without
        // columns writes nothing. Column index 3 becomes nth-child(4), as CSS counts from 1. The
        // page must wrap both the controls and the table in an element with the id "table".
        bool any = false;
        for (std::size_t k = 0; k < columns.size(); ++k) {
            if (columns[k].group != g.key) continue;
            out << (any ? "," : "") << "#table:has(#show-" << g.key
                << ":not(:checked)) #items-table tr>:nth-child(" << k + 1 << ")";
            any = true;
        }
        if (any) out << "{display:none}\n";
    }
}

void write_table_start(const std::vector<TableColumn>& columns,
                       const std::vector<ColumnGroup>& groups,
                       const std::vector<FilterChoice>& filters, std::size_t rows,
                       std::ostream& out) {
    out << "<form id=\"table-controls\" class=\"controls\" role=\"search\" "
           "aria-label=\"Filter and columns of the items table\">\n"
           "<label class=\"scripted\">Show <select id=\"filter-flag\">"
           "<option value=\"\">every item</option>";
    for (const FilterChoice& f : filters)
        out << "<option value=\"" << escaped(f.value) << "\">" << escaped(f.name) << "</option>";
    out << "</select></label>\n<label class=\"scripted\">Label contains <input id=\"filter-label\" type=\"search\" "
           "size=\"12\"></label>\n<output id=\"filter-count\" for=\"filter-flag filter-label\">"
        << rows << (rows == 1 ? " item" : " items") << "</output>\n<fieldset><legend>Columns</legend>";
    for (const ColumnGroup& g : groups) {
        // A group without columns gets no box. The box's id must match the one in
        // write_group_rules.
        bool any = false;
        for (const TableColumn& c : columns) any = any || c.group == g.key;
        if (!any) continue;
        out << "<label><input type=\"checkbox\" id=\"show-" << g.key << "\" data-group=\"" << g.key
            << "\"" << (g.shown ? " checked" : "") << "> " << escaped(g.name) << "</label>";
    }
    out << "</fieldset>\n</form>\n<div class=\"flag-anchors\">";
    // The targets of the summary's counts, so that a count still leads to
    // the table with scripts off; the script reads the fragment to filter.
    out << "<a id=\"flag-any\"></a>";
    // "any" already has its anchor above; a second would repeat the id.
    for (const FilterChoice& f : filters)
        if (f.value != "any") out << "<a id=\"flag-" << escaped(f.value) << "\"></a>";
    out << "</div>\n<div class=\"table-wrap\" id=\"items-table-wrap\" tabindex=\"-1\">"
           "<table class=\"results\" id=\"items-table\" data-rows=\""
        << rows << "\">\n<caption>Items: select a heading to sort by it, again to reverse; the "
                   "arrow keys move between rows</caption>\n<thead><tr>";
    // The head and sub texts go out as they stand, so they must arrive as HTML, while key and
    // title are escaped here.
    for (const TableColumn& c : columns) {
        out << "<th scope=\"col\" data-key=\"" << escaped(c.key) << "\""
            << (c.group.empty() ? "" : " data-group=\"" + c.group + "\"")
            << (c.text ? " data-type=\"text\" class=\"text\"" : "")
            << (c.title.empty() ? "" : " title=\"" + escaped(c.title) + "\"")
            << "><button type=\"button\" class=\"sort\">" << c.head;
        if (!c.sub.empty()) out << "<span class=\"sub\">" << c.sub << "</span>";
        out << "</button></th>";
    }
    out << "</tr></thead>\n<tbody>\n";
}

void write_table_end(std::ostream& out) {
    // The script follows the table so that the rows exist when it runs.
    out << "</tbody>\n</table></div>\n<script>" << TABLE_SCRIPT << "</script>\n";
}

// Leaves the row open for the caller's cells and closing tag. Flags are joined by spaces, "chi
// rep_cua" for two, so a key must not contain one.
void write_row_start(std::size_t number, const std::vector<std::string>& flags,
                     const std::string& ets, std::ostream& out) {
    out << "<tr data-item=\"" << number << "\"";
    if (!flags.empty()) {
        out << " class=\"flagged\" data-flags=\"";
        for (std::size_t k = 0; k < flags.size(); ++k) out << (k ? " " : "") << flags[k];
        out << "\"";
    }
    if (!ets.empty()) out << " data-ets=\"" << ets << "\"";
    out << ">";
}

// The link needs a card with the id "item-N" on the page, hence the plain number without one.
void write_number_cell(std::size_t number, bool has_card, std::ostream& out) {
    if (has_card)
        out << "<td><a href=\"#item-" << number << "\">" << number << "</a></td>";
    else
        out << "<td>" << number << "</td>";
}

}  // namespace torvex::html
