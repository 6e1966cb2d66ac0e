// The files of a study: the summaries (CSV and JSON), the records of every
// replication and item (CSV) and the HTML page of size and power by
// condition.  Each is a text made from the design and the records alone,
// so a whole run and merged shards give the same bytes.
#pragma once

#include <string>
#include <vector>

#include "simulate/engine.hpp"

namespace torvex::simulate {

struct StudyFiles {
    std::string summary_csv, summary_json, records_csv, html;
};

// `records` in pair order, every pair of the design.
StudyFiles study_files(const Design& design, const std::vector<PairRecord>& records);

// A condition's factors in words: "items 20, persons 1000/1000, focal
// N(0, 1), DIF b +0.5 on 20%, anchors all, mean-mean, 2PL, separate".
std::string condition_label(const Condition& c);

}  // namespace torvex::simulate
