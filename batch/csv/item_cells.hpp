// The item table of a batch run as typed cells, in the CSV's columns: the
// columns with their names and kinds, and each item's cells handed to a
// sink one by one.  The CSV writer formats them as text; a program on top
// (the R package) fills its own typed columns from them, without text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "outcome/outcome.hpp"

namespace torvex::csv {

// What a column holds: the item's number (from 1); a count (replication's
// draws and seed); a stored single-precision value; the label; a flag; a
// status; a word of a fixed set (the ETS delta's class, named by
// ets_class_name); the covariance a group's replication draws came from
// (named by replication::covariance_word).
enum class CellKind { Index, Count, Number, Text, Flag, Status, Word, Covariance };

struct ItemColumn {
    std::string name;
    CellKind kind;
};

// Receives an item's cells in the columns' order: each call fills the next
// column; `empty` one whose value was not computed (or the model has none).
class CellSink {
public:
    virtual ~CellSink() = default;
    virtual void index(std::size_t value) = 0;
    virtual void count(std::uint64_t value) = 0;
    virtual void number(float value) = 0;
    virtual void text(std::string_view value) = 0;
    virtual void flag(bool value) = 0;
    virtual void status(outcome::Status value) = 0;
    virtual void word(EtsClass value) = 0;
    virtual void covariance(replication::DrawCovariance value) = 0;
    virtual void empty() = 0;
};

// The table's columns, in order.
std::vector<ItemColumn> item_columns(const outcome::Outcome& o);

// Item i's (from 0) cells, one per column of item_columns.  It reads only
// the outcome, so items can be handed out on several threads at once.
void item_cells(const outcome::Outcome& o, std::size_t i, CellSink& sink);

}  // namespace torvex::csv
