#include "report/allout.hpp"

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "common/model.hpp"
#include "common/run_summary_formats.hpp"
#include "report/stored_status.hpp"
#include "recio/recio.hpp"
#include "recio/runtime.hpp"

namespace torvex {
namespace {

constexpr int REPORT = recio::REPORT_UNIT;

// Table headings: a record holding the form feed alone, then the column
// titles, each ending in the last column of the field under it.
constexpr std::string_view CHI_HEADING = "(A1/7X,'ITEM',2X,'CHI-SQUARE',5X,'P-VALUE')";
constexpr std::string_view ESA_HEADING =
    "(A1/7X,'ITEM',9X,'ESA',4X,'VAR(ESA)',6X,'Z(ESA)',4X,'2-TAIL P')";
constexpr std::string_view EUA_HEADING = "(A1/7X,'ITEM',9X,'EUA',6X,'E(EUA)',4X,'VAR(EUA)')";
constexpr std::string_view H_HEADING =
    "(A1/7X,'ITEM',11X,'H',6X,'VAR(H)',8X,'Z(H)',4X,'2-TAIL P')";
constexpr std::string_view CLOSED_HEADING = "(A1/7X,'ITEM',9X,'CSA',9X,'CUA')";
constexpr std::string_view AREAS_HEADING = "(A1/7X,'ITEM',9X,'ESA',9X,'EUA',9X,'CSA',9X,'CUA')";

// Rows: the item number in columns 2 to 11, the values under F12.6, and the
// significance flag after a blank where the table has a p-value.
constexpr std::string_view ROW2_FLAG = "(1X,I10,2F12.6,1X,A3)";
constexpr std::string_view ROW4_FLAG = "(1X,I10,4F12.6,1X,A3)";
constexpr std::string_view ROW3 = "(1X,I10,3F12.6)";
constexpr std::string_view ROW2 = "(1X,I10,2F12.6)";
constexpr std::string_view ROW4 = "(1X,I10,4F12.6)";

// The flag of a row's test: "n/a" for a test that was not computed for the
// item or whose p-value is not a number, which no star could describe;
// otherwise blanks above 0.05, one star above 0.01, two above 0.001, three
// otherwise.  Strict comparisons of the stored single-precision value with
// the single-precision thresholds, so 0.05 itself gets a star.
Text<3> significance_flag(float statistic, float p) {
    if (test_status(statistic, p) != TestStatus::Computed) return Text<3>("n/a");
    if (p > 0.05f) return Text<3>("   ");
    if (p > 0.01f) return Text<3>("*  ");
    if (p > 0.001f) return Text<3>("** ");
    return Text<3>("***");
}

// The form-feed character that heads every table, as a one-character text.
Text<1> form_feed() {
    Text<1> ff;
    ff.chars[0] = '\f';
    return ff;
}

// Writing the report over one of the parameter files would destroy the
// run's input (a report name typed the same as a parameter file's name):
// that is refused as a report file that cannot be opened.
void refuse_parameter_file(const Text64& FILE1, const Text64& FILE2, const Text64& OUTFIL) {
    const std::string report = recio::file_name(REPORT, OUTFIL);
    const struct {
        const char* which;
        std::string name;
    } inputs[] = {{"1ST", recio::file_name(recio::FIRST_FILE_UNIT, FILE1)},
                  {"2ND", recio::file_name(recio::SECOND_FILE_UNIT, FILE2)}};
    for (const auto& input : inputs) {
        std::error_code ignored;
        if (std::filesystem::equivalent(report, input.name, ignored)) {
            recio::runtime_failure(recio::Failure::CannotOpen,
                                   "opening " + recio::unit_and_file(REPORT, report) +
                                       " for writing\n" +
                                       "reason: it is the " + input.which +
                                       " parameter file, which the report would overwrite");
        }
    }
}

// Opens the report file (created, or written over from its start) and writes
// the run parameters in one write statement, 22 records, under the formats
// of the dialogue's echo.
void open_with_header(const Text64& TITLE, const std::int32_t& NPAR, const bool& FIXC,
                      const float& D, const std::int32_t& NITEM, const Text64& FILE1,
                      const std::int32_t& NSKIP1, const Text64& FMT1, const Text64& FILE2,
                      const std::int32_t& NSKIP2, const Text64& FMT2, const float& A,
                      const float& K, const float& THETA1, const float& THETA2,
                      const Text64& OUTFIL) {
    refuse_parameter_file(FILE1, FILE2, OUTFIL);
    recio::open_unknown(REPORT, OUTFIL);
    recio::write(REPORT, run_summary_format(model_kind(NPAR, FIXC)),
                 {TITLE, NPAR, D, NITEM, FILE1, NSKIP1, FMT1, FILE2, NSKIP2, FMT2, A, K, THETA1,
                  THETA2, OUTFIL});
}

// The closed-interval table, shared by both writers.
void write_closed_table(const std::int32_t& NITEM, const Text<1>& ff, const ItemArray& CSA,
                        const ItemArray& CUA) {
    recio::write(REPORT, CLOSED_HEADING, {ff});
    for (std::int32_t I = 1; I <= NITEM; ++I) recio::write(REPORT, ROW2, {I, CSA(I), CUA(I)});
}

}  // namespace

// The full report: run parameters, then the tables of Lord's chi-square, the
// signed and unsigned exact areas with their tests, the H statistics and the
// closed-interval areas, each written only for the models whose results
// are computed.
void ALLOUT(const Text64& TITLE, const std::int32_t& NPAR, const bool& FIXC, const float& D,
            const std::int32_t& NITEM, const Text64& FILE1, const std::int32_t& NSKIP1,
            const Text64& FMT1, const Text64& FILE2, const std::int32_t& NSKIP2,
            const Text64& FMT2, const float& A, const float& K, const float& THETA1,
            const float& THETA2, const Text64& OUTFIL, const ItemArray& CHI,
            const ItemArray& PCHI, const ItemArray& ESA, const ItemArray& VESA,
            const ItemArray& ZESA, const ItemArray& PESA, const ItemArray& EUA,
            const ItemArray& EEUA, const ItemArray& VEUA, const ItemArray& H, const ItemArray& VH,
            const ItemArray& ZH, const ItemArray& PH, const ItemArray& CSA, const ItemArray& CUA) {
    recio::CallFrame frame("ALLOUT");
    open_with_header(TITLE, NPAR, FIXC, D, NITEM, FILE1, NSKIP1, FMT1, FILE2, NSKIP2, FMT2, A, K,
                     THETA1, THETA2, OUTFIL);
    const Text<1> ff = form_feed();
    const ModelKind model = model_kind(NPAR, FIXC);
    // The exact areas are not defined for free lower asymptotes.
    const bool exact_areas = model != ModelKind::ThreeParameterFreeC;

    recio::write(REPORT, CHI_HEADING, {ff});
    for (std::int32_t I = 1; I <= NITEM; ++I)
        recio::write(REPORT, ROW2_FLAG,
                     {I, CHI(I), PCHI(I), significance_flag(CHI(I), PCHI(I))});

    if (exact_areas) {
        recio::write(REPORT, ESA_HEADING, {ff});
        for (std::int32_t I = 1; I <= NITEM; ++I)
            recio::write(REPORT, ROW4_FLAG,
                         {I, ESA(I), VESA(I), ZESA(I), PESA(I),
                          significance_flag(ZESA(I), PESA(I))});

        recio::write(REPORT, EUA_HEADING, {ff});
        for (std::int32_t I = 1; I <= NITEM; ++I)
            recio::write(REPORT, ROW3, {I, EUA(I), EEUA(I), VEUA(I)});
    }

    if (exact_areas && model != ModelKind::OneParameter) {
        recio::write(REPORT, H_HEADING, {ff});
        for (std::int32_t I = 1; I <= NITEM; ++I)
            recio::write(REPORT, ROW4_FLAG,
                         {I, H(I), VH(I), ZH(I), PH(I), significance_flag(ZH(I), PH(I))});
    }

    write_closed_table(NITEM, ff, CSA, CUA);
    recio::close(REPORT);
}

// The short report: run parameters, then one table, of the exact and
// closed-interval areas, or of the closed-interval areas alone for the
// three-parameter model with free lower asymptotes.
void ALLOUT1(const Text64& TITLE, const std::int32_t& NPAR, const bool& FIXC, const float& D,
             const std::int32_t& NITEM, const Text64& FILE1, const std::int32_t& NSKIP1,
             const Text64& FMT1, const Text64& FILE2, const std::int32_t& NSKIP2,
             const Text64& FMT2, const float& A, const float& K, const float& THETA1,
             const float& THETA2, const Text64& OUTFIL, const ItemArray& ESA,
             const ItemArray& EUA, const ItemArray& CSA, const ItemArray& CUA) {
    recio::CallFrame frame("ALLOUT1");
    open_with_header(TITLE, NPAR, FIXC, D, NITEM, FILE1, NSKIP1, FMT1, FILE2, NSKIP2, FMT2, A, K,
                     THETA1, THETA2, OUTFIL);
    const Text<1> ff = form_feed();

    if (model_kind(NPAR, FIXC) != ModelKind::ThreeParameterFreeC) {
        recio::write(REPORT, AREAS_HEADING, {ff});
        for (std::int32_t I = 1; I <= NITEM; ++I)
            recio::write(REPORT, ROW4, {I, ESA(I), EUA(I), CSA(I), CUA(I)});
    } else {
        write_closed_table(NITEM, ff, CSA, CUA);
    }
    recio::close(REPORT);
}

}  // namespace torvex
