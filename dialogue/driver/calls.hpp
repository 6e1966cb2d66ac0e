// The calling sequence of each step, written once: which fields of the run
// and which arrays of the tables each routine gets, in its argument order.
// The driver, the tests, the bench and the fuzz targets all call the steps
// through these.
//
// The index steps are templates over the tables, so the same sequence serves
// the dialogue's fixed tables (RunSpec, GroupTable, ResultTable) and tables
// of any length: Run needs the fields NPAR, FIXC, D, NITEM, A, K, THETA1 and
// THETA2; Group the arrays A ... CBC and Results the arrays CHI ... CUA of
// the dialogue's tables, as ItemArrays or as std::vector<float> columns.
#pragma once

#include "param/param.hpp"
#include "driver/tables.hpp"
#include "steps/closed.hpp"
#include "steps/exact.hpp"
#include "steps/lordcs.hpp"
#include "input/setup.hpp"
#include "report/allout.hpp"

namespace torvex::calls {

inline void param(RunSpec& run) {
    PARAM(run.TITLE, run.NPAR, run.FIXC, run.D, run.NITEM, run.VARCOV, run.FILE1, run.NSKIP1,
          run.FMT1, run.FILE2, run.NSKIP2, run.FMT2, run.A, run.K, run.THETA1, run.THETA2,
          run.OUTFIL);
}

// Both groups' parameters with their variances and covariances.
inline void setup(RunSpec& run, GroupTable& g1, GroupTable& g2) {
    SETUP(run.NPAR, run.FIXC, run.NITEM, run.FILE1, run.NSKIP1, run.FMT1, run.FILE2, run.NSKIP2,
          run.FMT2, run.ABORT, g1.A, g1.B, g1.C, g1.VA, g1.VB, g1.VC, g1.CAB, g1.CAC, g1.CBC,
          g2.A, g2.B, g2.C, g2.VA, g2.VB, g2.VC, g2.CAB, g2.CAC, g2.CBC);
}

// Both groups' parameters only.
inline void setup1(RunSpec& run, GroupTable& g1, GroupTable& g2) {
    SETUP1(run.NPAR, run.FIXC, run.NITEM, run.FILE1, run.NSKIP1, run.FMT1, run.FILE2,
           run.NSKIP2, run.FMT2, run.ABORT, g1.A, g1.B, g1.C, g2.A, g2.B, g2.C);
}

template <class Run, class Group, class Results>
void lordcs(const Run& run, const Group& g1, const Group& g2, Results& r) {
    LORDCS(run.NPAR, run.FIXC, run.NITEM, run.A, run.K, g1.A, g1.B, g1.C, g1.VA, g1.VB, g1.VC,
           g1.CAB, g1.CAC, g1.CBC, g2.A, g2.B, g2.C, g2.VA, g2.VB, g2.VC, g2.CAB, g2.CAC, g2.CBC,
           r.CHI, r.PCHI);
}

template <class Run, class Group, class Results>
void exact(const Run& run, const Group& g1, const Group& g2, Results& r) {
    EXACT(run.NPAR, run.FIXC, run.D, run.NITEM, run.A, run.K, g1.A, g1.B, g1.C, g1.VA, g1.VB,
          g1.CAB, g2.A, g2.B, g2.VA, g2.VB, g2.CAB, r.ESA, r.VESA, r.ZESA, r.PESA, r.EUA, r.EEUA,
          r.VEUA, r.H, r.VH, r.ZH, r.PH);
}

template <class Run, class Group, class Results>
void exact1(const Run& run, const Group& g1, const Group& g2, Results& r) {
    EXACT1(run.NPAR, run.FIXC, run.D, run.NITEM, run.A, run.K, g1.A, g1.B, g1.C, g2.A, g2.B,
           r.ESA, r.EUA);
}

template <class Run, class Group, class Results>
void closed(const Run& run, const Group& g1, const Group& g2, Results& r) {
    CLOSED(run.NPAR, run.FIXC, run.D, run.NITEM, run.A, run.K, g1.A, g1.B, g1.C, g2.A, g2.B,
           g2.C, r.CSA, r.CUA, run.THETA1, run.THETA2);
}

// The full report, for a run with matrices.
inline void allout(const RunSpec& run, const ResultTable& r) {
    ALLOUT(run.TITLE, run.NPAR, run.FIXC, run.D, run.NITEM, run.FILE1, run.NSKIP1, run.FMT1,
           run.FILE2, run.NSKIP2, run.FMT2, run.A, run.K, run.THETA1, run.THETA2, run.OUTFIL,
           r.CHI, r.PCHI, r.ESA, r.VESA, r.ZESA, r.PESA, r.EUA, r.EEUA, r.VEUA, r.H, r.VH, r.ZH,
           r.PH, r.CSA, r.CUA);
}

// The short report, for a run without.
inline void allout1(const RunSpec& run, const ResultTable& r) {
    ALLOUT1(run.TITLE, run.NPAR, run.FIXC, run.D, run.NITEM, run.FILE1, run.NSKIP1, run.FMT1,
            run.FILE2, run.NSKIP2, run.FMT2, run.A, run.K, run.THETA1, run.THETA2, run.OUTFIL,
            r.ESA, r.EUA, r.CSA, r.CUA);
}

}  // namespace torvex::calls
