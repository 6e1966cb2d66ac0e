/*
 * Carries one comparison of two item groups from the dialogue to the end of the process, calling
 * the routines through a replaceable table. The dialogue fills the run settings, an input routine
 * fills both group tables, and the index routines put their figures into one result table for the
 * report routine. The variance-covariance setting picks one of two parallel sequences, and an
 * abort flag set during input skips the computing and the report.
 */
#include "driver/torvex.hpp"

#include "driver/tables.hpp"
#include "recio/recio.hpp"
#include "recio/runtime.hpp"

namespace torvex {

void TORVEX(const Steps& steps) {
    recio::CallFrame frame("TORVEX");

    // The whole state of the run, zero-filled, alive until the stop.
    RunSpec run;
    GroupTable g1;  // group 1: A1 ... CBC1
    GroupTable g2;  // group 2: A2 ... CBC2
    ResultTable r;

    steps.param(run.TITLE, run.NPAR, run.FIXC, run.D, run.NITEM, run.VARCOV, run.FILE1,
                run.NSKIP1, run.FMT1, run.FILE2, run.NSKIP2, run.FMT2, run.A, run.K, run.THETA1,
                run.THETA2, run.OUTFIL);

    if (run.VARCOV) {
        steps.setup(run.NPAR, run.FIXC, run.NITEM, run.FILE1, run.NSKIP1, run.FMT1, run.FILE2,
                    run.NSKIP2, run.FMT2, run.ABORT, g1.A, g1.B, g1.C, g1.VA, g1.VB, g1.VC,
                    g1.CAB, g1.CAC, g1.CBC, g2.A, g2.B, g2.C, g2.VA, g2.VB, g2.VC, g2.CAB,
                    g2.CAC, g2.CBC);
    } else {
        // SETUP1 gets just the A, B and C columns, so without matrices the variance and covariance
        // columns stay as constructed; no later call on that path is given them.
        steps.setup1(run.NPAR, run.FIXC, run.NITEM, run.FILE1, run.NSKIP1, run.FMT1, run.FILE2,
                     run.NSKIP2, run.FMT2, run.ABORT, g1.A, g1.B, g1.C, g2.A, g2.B, g2.C);
    }

    // Tested before any index routine runs, since after an abort the group tables cannot be relied
    // on.
    if (run.ABORT) {
        recio::write(recio::CONSOLE_OUT, "(/1X,'TORVEX ABORTED!'/)");
    } else if (run.VARCOV) {
        steps.lordcs(run.NPAR, run.FIXC, run.NITEM, run.A, run.K, g1.A, g1.B, g1.C, g1.VA, g1.VB,
                     g1.VC, g1.CAB, g1.CAC, g1.CBC, g2.A, g2.B, g2.C, g2.VA, g2.VB, g2.VC,
                     g2.CAB, g2.CAC, g2.CBC, r.CHI, r.PCHI);
        steps.exact(run.NPAR, run.FIXC, run.D, run.NITEM, run.A, run.K, g1.A, g1.B, g1.C, g1.VA,
                    g1.VB, g1.CAB, g2.A, g2.B, g2.VA, g2.VB, g2.CAB, r.ESA, r.VESA, r.ZESA,
                    r.PESA, r.EUA, r.EEUA, r.VEUA, r.H, r.VH, r.ZH, r.PH);
        steps.closed(run.NPAR, run.FIXC, run.D, run.NITEM, run.A, run.K, g1.A, g1.B, g1.C, g2.A,
                     g2.B, g2.C, r.CSA, r.CUA, run.THETA1, run.THETA2);
        steps.allout(run.TITLE, run.NPAR, run.FIXC, run.D, run.NITEM, run.FILE1, run.NSKIP1,
                     run.FMT1, run.FILE2, run.NSKIP2, run.FMT2, run.A, run.K, run.THETA1,
                     run.THETA2, run.OUTFIL, r.CHI, r.PCHI, r.ESA, r.VESA, r.ZESA, r.PESA, r.EUA,
                     r.EEUA, r.VEUA, r.H, r.VH, r.ZH, r.PH, r.CSA, r.CUA);
    } else {
        // There is no chi-square here, and EXACT1 yields only ESA and EUA, so ALLOUT1 takes four
        // result columns.
        steps.exact1(run.NPAR, run.FIXC, run.D, run.NITEM, run.A, run.K, g1.A, g1.B, g1.C, g2.A,
                     g2.B, r.ESA, r.EUA);
        steps.closed(run.NPAR, run.FIXC, run.D, run.NITEM, run.A, run.K, g1.A, g1.B, g1.C, g2.A,
                     g2.B, g2.C, r.CSA, r.CUA, run.THETA1, run.THETA2);
        steps.allout1(run.TITLE, run.NPAR, run.FIXC, run.D, run.NITEM, run.FILE1, run.NSKIP1,
                      run.FMT1, run.FILE2, run.NSKIP2, run.FMT2, run.A, run.K, run.THETA1,
                      run.THETA2, run.OUTFIL, r.ESA, r.EUA, r.CSA, r.CUA);
    }

    // An aborted run comes through here too, so its console shows both messages.
    recio::write(recio::CONSOLE_OUT, "(/1X,'TORVEX COMPLETED!'/)");

    // An aborted run is told apart from a finished analysis by its status.
    recio::stop(run.ABORT ? recio::EXIT_ABORTED : recio::EXIT_FINISHED);
}

}  // namespace torvex
