// The computing routines on 100,000 items held in vectors, on every core,
// against the dialogue's path of fixed tables of 100 items on one thread:
// a sample of the items must come out bit for bit the same.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "index_run.hpp"
#include "support/capture.hpp"
#include "support/item_bank.hpp"
#include "threads.hpp"

namespace torvex {
namespace {

using testing::bits_of;
using testing::columns_of;
using testing::IndexRun;
using testing::ItemBank;

constexpr std::int32_t MANY = 100000;

// The sampled items of the bank as one dialogue run of 100 items.
IndexRun sample_of(ItemBank& bank, const std::vector<std::size_t>& sample) {
    // The tables are filled by position, so sample may hold at most MAX_ITEMS entries, and item
    // numbers in this run no longer match the positions in the bank.
    IndexRun run;
    run.NPAR = bank.NPAR;
    run.FIXC = bank.FIXC;
    run.D = bank.D;
    run.NITEM = static_cast<std::int32_t>(sample.size());
    run.A = bank.A;
    run.K = bank.K;
    run.THETA1 = bank.THETA1;
    run.THETA2 = bank.THETA2;
    for (auto [table, columns] : {std::pair{&run.g1, &bank.g1}, {&run.g2, &bank.g2}}) {
        // The order here must be the order in which columns_of lists a group's columns, because
        // the copy below pairs the two by index alone.
        ItemArray* arrays[] = {&table->A,  &table->B,   &table->C,   &table->VA, &table->VB,
                               &table->VC, &table->CAB, &table->CAC, &table->CBC};
        const std::vector<std::vector<float>*> from = columns_of(*columns);
        for (std::size_t c = 0; c < from.size(); ++c) {
            // Vectors count from 0 and the tables from 1: with sample[1] = 1010, element 1010 of
            // each bank column becomes item 2.
            for (std::size_t s = 0; s < sample.size(); ++s) {
                (*arrays[c])(static_cast<int>(s + 1)) = (*from[c])[sample[s]];
            }
        }
    }
    return run;
}

TEST(ManyItems, SameFiguresAsTheHundredItemPath) {
    std::vector<std::size_t> sample;
    // The step of 1009 spreads the sample over the bank, and s % 3 makes the spacing uneven: 0,
    // 1010, 2020, 3027 and so on. With 100 items the last would be 99891, which the next line
    // replaces by the bank's final element, 99999.
    for (std::size_t s = 0; s < MAX_ITEMS; ++s) sample.push_back(s * 1009 + s % 3);
    sample.back() = MANY - 1;

    for (auto [NPAR, FIXC] : {std::pair{2, false}, {3, true}, {3, false}}) {
        SCOPED_TRACE("NPAR " + std::to_string(NPAR) + (FIXC ? " fixed c" : ""));
        ItemBank bank = testing::random_bank(MANY, NPAR, FIXC);
        testing::ResultVectors r = testing::result_columns(MANY);
        // EXACT1 and EXACT both give ESA and EUA, so each needs its own results for both to be
        // compared.
        testing::ResultVectors r1 = testing::result_columns(MANY);  // without variances
        {
            testing::ConsoleCapture console;
            calls::lordcs(bank, bank.g1, bank.g2, r);
            calls::exact(bank, bank.g1, bank.g2, r);
            calls::closed(bank, bank.g1, bank.g2, r);
            calls::exact1(bank, bank.g1, bank.g2, r1);
            EXPECT_EQ(console.err(), "");
        }
        IndexRun few = sample_of(bank, sample);
        ResultTable few_r1;
        {
            // Holds for this block only; the destructor sets the count back to 0 before the next
            // model's large run.
            testing::ItemThreads one(1);
            testing::ConsoleCapture console;
            few.lordcs();
            few.exact();
            few.closed();
            calls::exact1(few, few.g1, few.g2, few_r1);
        }

        const std::vector<std::vector<float>*> big = columns_of(r);
        // Must follow the order of columns_of(r), since the loop below matches columns by index.
        const ItemArray* small[] = {&few.r.CHI, &few.r.PCHI, &few.r.ESA, &few.r.VESA,
                                    &few.r.ZESA, &few.r.PESA, &few.r.EUA, &few.r.EEUA,
                                    &few.r.VEUA, &few.r.H,    &few.r.VH,  &few.r.ZH,
                                    &few.r.PH,   &few.r.CSA,  &few.r.CUA};
        int differing = 0;
        for (std::size_t s = 0; s < sample.size(); ++s) {
            const int I = static_cast<int>(s + 1);
            for (std::size_t c = 0; c < big.size(); ++c) {
                // Comparing bits lets a NaN match an identical NaN and tells 0.0 from -0.0, which
                // == on floats would not.
                if (bits_of((*big[c])[sample[s]]) != bits_of((*small[c])(I))) ++differing;
            }
            if (bits_of(r1.ESA[sample[s]]) != bits_of(few_r1.ESA(I))) ++differing;
            if (bits_of(r1.EUA[sample[s]]) != bits_of(few_r1.EUA(I))) ++differing;
        }
        EXPECT_EQ(differing, 0);
        // The sample holds real figures, not untouched zeros.
        EXPECT_NE(few.r.CUA(1), 0.0f);
        EXPECT_NE(few.r.CHI(1), 0.0f);
    }
}

}  // namespace
}  // namespace torvex
