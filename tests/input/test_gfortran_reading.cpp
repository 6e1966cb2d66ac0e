// The readers against the GNU Fortran runtime: a small Fortran program reads
// the same item records under the same format, one READ per item with the
// model's list, and prints the bits of every value.  Without gfortran:
// skipped, but failed in CI (support/gfortran.hpp).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "driver/calls.hpp"
#include "input/setup.hpp"
#include "support/capture.hpp"
#include "support/gfortran.hpp"
#include "support/scratch.hpp"

namespace torvex {
namespace {

using testing::ConsoleCapture;
using testing::ScratchDir;

// Reads FMT, then NPAR and NITEM, from standard input; reads items.dat on
// unit 27 and prints a, b and c of each item as bit patterns, or the item
// at which a READ failed.
const char* const ORACLE = R"(      PROGRAM RD
      CHARACTER*64 FMT
      INTEGER N, NPAR, I
      REAL A(100), B(100), C(100)
      DO 5 I = 1, 100
        A(I) = 0.0
        B(I) = 0.0
        C(I) = 0.0
 5    CONTINUE
      READ(5,'(A)') FMT
      READ(5,*) NPAR, N
      OPEN(27, FILE='items.dat', STATUS='OLD')
      DO 10 I = 1, N
        IF (NPAR .EQ. 1) THEN
          READ(27, FMT, ERR=90) B(I)
        ELSE IF (NPAR .EQ. 2) THEN
          READ(27, FMT, ERR=90) A(I), B(I)
        ELSE
          READ(27, FMT, ERR=90) A(I), B(I), C(I)
        END IF
        WRITE(6,'(3(1X,Z8.8))') TRANSFER(A(I),0), TRANSFER(B(I),0),
     &    TRANSFER(C(I),0)
 10   CONTINUE
      STOP
 90   WRITE(6,'(A,I4)') ' ERR', I
      END
)";

TEST(SetupAgainstGfortran, ItemRecordsReadAsTheFortranRuntimeReadsThem) {
    TORVEX_NEED_GFORTRAN();
    ScratchDir dir;
    {
        std::ofstream f(dir.file("rd.f"));
        f << ORACLE;
    }
    const std::string in_dir = "cd '" + dir.path().string() + "' && ";
    ASSERT_EQ(std::system((in_dir + "gfortran -o rd rd.f").c_str()), 0);

    struct Case {
        std::int32_t NPAR;
        std::int32_t NITEM;
        std::string FMT;
        std::vector<std::string> file;
    };
    const std::vector<Case> cases = {
        {2, 3, "(2F10.4)", {"    1.2000    0.5000", "     12345        -5", "1.5E-1    -2.5D+1"}},
        {3, 2, "(2F10.4)", {"    1.2000    0.5000", "    0.2000    7.0000", "1.1", "", "0.25"}},
        {3, 2, "(F5.2/F5.2,F5.2)", {"  1.2  9.9", "  0.5 0.20", "  125", " -050  020"}},
        {2, 2, "(BZ,2F5.2)", {"1 2  0 5  ", "  1    1  "}},
        {2, 2, "(BN,2F5.2)", {"1 2  0 5  ", "  1    1  "}},
        {1, 3, "(2P,F10.4)", {"    1.2000", "     12345", "   1.2E+00"}},
        {2, 2, "(T11,F10.4,TL20,F10.4)", {"    0.5000    1.2000", "   -1.0000    2.0000"}},
        {3, 2, "(3E10.3)", {"   1.2E+00   0.5D+00    12-001", "     1200.   -.5e-1+1.0E+000"}},
        {3, 2, "(1X,2(F4.1,1X),F4.2)", {" 1.2  0.5  0.20", " 0.8 -1.0  .15"}},
        {2, 2, "  (2f10.4)  ", {"    1.2000", ""}},
        {3, 3, "(F6.3,:,2F6.3)", {"  1.20  0.50  0.20", "  0.90", " -0.30  0.15", "  2.00"}},
        {2, 3, "(2F10.4)", {"    1.2000    0.5000", "    1.3000    0.5x00", "    1.0000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.FMT + " NPAR " + std::to_string(c.NPAR));
        const std::string items = dir.write("items.dat", c.file);
        {
            std::ofstream f(dir.file("oracle.in"));
            f << c.FMT << "\n" << c.NPAR << " " << c.NITEM << "\n";
        }
        ASSERT_EQ(std::system((in_dir + "./rd < oracle.in > oracle.out").c_str()), 0);
        std::istringstream oracle(dir.read("oracle.out"));

        RunSpec run;
        bool ABORT = false;
        GroupTable g1, g2;
        run.FILE1.assign(items);
        run.FILE2.assign(items);
        run.FMT1.assign(c.FMT);
        run.FMT2.assign(c.FMT);
        {
            ConsoleCapture capture;
            run.NPAR = c.NPAR;
            run.NITEM = c.NITEM;
            calls::setup1(run, g1, g2);
            ABORT = run.ABORT;
        }

        std::string word;
        int items_read = 0;
        for (int i = 1; i <= c.NITEM && oracle >> word; ++i) {
            if (word == "ERR") break;
            std::uint32_t bits[3];
            bits[0] = static_cast<std::uint32_t>(std::stoul(word, nullptr, 16));
            oracle >> word;
            bits[1] = static_cast<std::uint32_t>(std::stoul(word, nullptr, 16));
            oracle >> word;
            bits[2] = static_cast<std::uint32_t>(std::stoul(word, nullptr, 16));
            EXPECT_EQ(std::bit_cast<std::uint32_t>(g1.A(i)), bits[0]) << "a of item " << i;
            EXPECT_EQ(std::bit_cast<std::uint32_t>(g1.B(i)), bits[1]) << "b of item " << i;
            EXPECT_EQ(std::bit_cast<std::uint32_t>(g1.C(i)), bits[2]) << "c of item " << i;
            ++items_read;
        }
        // Where the Fortran runtime takes its error branch, the reader aborts.
        EXPECT_EQ(ABORT, items_read < c.NITEM) << items_read << " items read by gfortran";
    }
}

}  // namespace
}  // namespace torvex
