// Reading both groups' parameter files for a batch run, in any of the three
// forms, into columns in the reference group's item order; every fault of
// both files at once, as job faults.
#pragma once

#include <string>
#include <vector>

#include "run/calibrate_groups.hpp"
#include "run/compute.hpp"
#include "common/diagnostic.hpp"
#include "job/job.hpp"
#include "services/record_files.hpp"
#include "tables/covariance.hpp"
#include "tables/frame.hpp"
#include "tables/read_table.hpp"

namespace torvex::batch {

struct GroupsReading {
    Groups groups;
    std::vector<Diagnostic> faults;
    bool by_label = false;  // items matched between the groups by label
    // match = "common": the labels of items in one group's table only,
    // which the run leaves out.
    std::vector<std::string> reference_only, focal_only;
    std::size_t items_missing = 0;  // items with a missing input
    bool complete = false;  // both files read and matched without a fault: `groups` holds them
};

// How a group's table is read: its delimiter, decimal mark and encoding as
// the job gives them.
tables::TableOptions table_options(const job::GroupFile& file);

// Reads the reference and the focal file of the job.  A record-format file
// is read by `records` (the dialogue's reader) under its format, `items`
// records after its skip; a table by the table reader.  Under a fixed c the two groups'
// c must be equal for every item.  Values no item can have are refused with
// the item: a <= 0, c outside [0, 1), a value that is not finite.  Only the
// files the job could read (GroupFile::readable) are read; the two are
// matched when both are read without a fault.
GroupsReading read_groups(const job::Job& job, const RecordFiles& records);

// The covariance files a run of several focal groups has read: each pair
// reads the reference's file, for the same items at the same estimates
// (unless the match leaves out other items), and a reading without faults
// is then taken again, as it would be read once more.
struct CovarianceReadings {
    struct Kept {
        std::string path;
        std::vector<std::string> items, table_labels;
        ModelKind model;
        std::vector<double> a, b;
        double D;
        tables::CovarianceReading reading;
    };
    std::vector<Kept> kept;
};

// read_groups, taking the covariance files `reuse` holds from it and
// keeping there those it reads.
GroupsReading read_groups(const job::Job& job, const RecordFiles& records,
                          CovarianceReadings& reuse);

// Reads both groups as read_groups does, each group given by responses from
// its calibration (the frame and covariance matrix of `calibrations`); a
// group whose calibration has no frame is not read.
GroupsReading read_calibrated_groups(const job::Job& job, const RecordFiles& records,
                                     const Calibrations& calibrations);

// Reads both groups from frames in memory instead of the job's files, as
// tables are read: the same columns, checks of values, matching and missing
// inputs.  The job's groups must be marked readable, with the frames' names
// as their paths (faults name them).  A group's covariance matrix in memory,
// when given, stands for its covariance file (the group's `covariance` must
// then be set, to the matrix's name).
GroupsReading read_frame_groups(const job::Job& job, const tables::Frame& reference,
                                const tables::Frame& focal,
                                const tables::CovarianceInput* reference_covariance = nullptr,
                                const tables::CovarianceInput* focal_covariance = nullptr);

}  // namespace torvex::batch
