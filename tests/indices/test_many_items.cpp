// The computing routines on 100,000 items held in vectors, on every core,
// against the dialogue's path of fixed tables of 100 items on one thread:
// a sample of the items must come out bit for bit the same.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/columns.hpp"
#include "index_run.hpp"
#include "support/capture.hpp"
#include "threads.hpp"

namespace torvex {
namespace {

using testing::bits_of;
using testing::IndexRun;

constexpr std::int32_t MANY = 100000;

// Result columns of any length, named as the dialogue's result table.
struct ResultColumns {
    std::vector<float> CHI, PCHI, ESA, VESA, ZESA, PESA, EUA, EEUA, VEUA, H, VH, ZH, PH, CSA, CUA;

    explicit ResultColumns(std::size_t n) {
        for (std::vector<float>* c : columns()) c->assign(n, 0.0f);
    }
    std::vector<std::vector<float>*> columns() {
        return {&CHI, &PCHI, &ESA, &VESA, &ZESA, &PESA, &EUA, &EEUA, &VEUA,
                &H,   &VH,   &ZH,  &PH,   &CSA,  &CUA};
    }
};

// The run record's fields the index steps read, with tables of any length.
struct ManyRun {
    std::int32_t NPAR = 3;
    bool FIXC = false;
    float D = 1.702f;
    std::int32_t NITEM = MANY;
    float A = 1.1f;
    float K = -0.2f;
    float THETA1 = -4.0f;
    float THETA2 = 4.0f;
    GroupColumns g1, g2;
    ResultColumns r{MANY}, r1{MANY};  // r1: the areas without variances
};

std::vector<float>* column(GroupColumns& g, int which) {
    std::vector<float>* all[] = {&g.A, &g.B, &g.C, &g.VA, &g.VB, &g.VC, &g.CAB, &g.CAC, &g.CBC};
    return all[which];
}

// Items of every kind the routines tell apart: unequal and equal
// discriminations after equating, and (with free c) unequal and equal c.
ManyRun many_items(std::int32_t NPAR, bool FIXC) {
    ManyRun run;
    run.NPAR = NPAR;
    run.FIXC = FIXC;
    std::mt19937 random(20261222);
    auto in = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    for (GroupColumns* g : {&run.g1, &run.g2}) {
        for (int which = 0; which < 9; ++which) column(*g, which)->resize(MANY);
    }
    for (std::size_t i = 0; i < MANY; ++i) {
        run.g1.A[i] = in(0.5f, 2.0f);
        run.g2.A[i] = i % 7 == 0 ? run.g1.A[i] * run.A : in(0.5f, 2.0f);
        run.g1.B[i] = in(-2.5f, 2.5f);
        run.g2.B[i] = in(-2.5f, 2.5f);
        run.g1.C[i] = in(0.05f, 0.3f);
        run.g2.C[i] = FIXC || i % 5 == 0 ? run.g1.C[i] : in(0.05f, 0.3f);
        for (GroupColumns* g : {&run.g1, &run.g2}) {
            g->VA[i] = in(0.01f, 0.05f);
            g->VB[i] = in(0.01f, 0.05f);
            g->VC[i] = in(0.001f, 0.005f);
            g->CAB[i] = in(-0.003f, 0.003f);
            g->CAC[i] = in(-0.0005f, 0.0005f);
            g->CBC[i] = in(-0.0005f, 0.0005f);
        }
    }
    return run;
}

// The sampled items of the big run as one dialogue run of 100 items.
IndexRun sample_of(ManyRun& many, const std::vector<std::size_t>& sample) {
    IndexRun run;
    run.NPAR = many.NPAR;
    run.FIXC = many.FIXC;
    run.D = many.D;
    run.NITEM = static_cast<std::int32_t>(sample.size());
    run.A = many.A;
    run.K = many.K;
    run.THETA1 = many.THETA1;
    run.THETA2 = many.THETA2;
    GroupTable* tables[] = {&run.g1, &run.g2};
    GroupColumns* columns[] = {&many.g1, &many.g2};
    for (int g = 0; g < 2; ++g) {
        ItemArray* arrays[] = {&tables[g]->A,  &tables[g]->B,   &tables[g]->C,
                               &tables[g]->VA, &tables[g]->VB,  &tables[g]->VC,
                               &tables[g]->CAB, &tables[g]->CAC, &tables[g]->CBC};
        for (int which = 0; which < 9; ++which) {
            for (std::size_t s = 0; s < sample.size(); ++s) {
                (*arrays[which])(static_cast<int>(s + 1)) = (*column(*columns[g], which))[sample[s]];
            }
        }
    }
    return run;
}

TEST(ManyItems, SameFiguresAsTheHundredItemPath) {
    std::vector<std::size_t> sample;
    for (std::size_t s = 0; s < MAX_ITEMS; ++s) sample.push_back(s * 1009 + s % 3);
    sample.back() = MANY - 1;

    for (auto [NPAR, FIXC] : {std::pair{2, false}, {3, true}, {3, false}}) {
        SCOPED_TRACE("NPAR " + std::to_string(NPAR) + (FIXC ? " fixed c" : ""));
        ManyRun many = many_items(NPAR, FIXC);
        IndexRun few = sample_of(many, sample);
        {
            testing::ConsoleCapture console;
            calls::lordcs(many, many.g1, many.g2, many.r);
            calls::exact(many, many.g1, many.g2, many.r);
            calls::closed(many, many.g1, many.g2, many.r);
            calls::exact1(many, many.g1, many.g2, many.r1);
            EXPECT_EQ(console.err(), "");
        }
        ResultTable few_r1;
        {
            testing::ItemThreads one(1);
            testing::ConsoleCapture console;
            few.lordcs();
            few.exact();
            few.closed();
            calls::exact1(few, few.g1, few.g2, few_r1);
        }

        const std::vector<std::vector<float>*> big = many.r.columns();
        const ItemArray* small[] = {&few.r.CHI, &few.r.PCHI, &few.r.ESA, &few.r.VESA,
                                    &few.r.ZESA, &few.r.PESA, &few.r.EUA, &few.r.EEUA,
                                    &few.r.VEUA, &few.r.H,    &few.r.VH,  &few.r.ZH,
                                    &few.r.PH,   &few.r.CSA,  &few.r.CUA};
        int differing = 0;
        for (std::size_t s = 0; s < sample.size(); ++s) {
            const int I = static_cast<int>(s + 1);
            for (std::size_t c = 0; c < big.size(); ++c) {
                if (bits_of((*big[c])[sample[s]]) != bits_of((*small[c])(I))) ++differing;
            }
            if (bits_of(many.r1.ESA[sample[s]]) != bits_of(few_r1.ESA(I))) ++differing;
            if (bits_of(many.r1.EUA[sample[s]]) != bits_of(few_r1.EUA(I))) ++differing;
        }
        EXPECT_EQ(differing, 0);
        // The sample holds real figures, not untouched zeros.
        EXPECT_NE(few.r.CUA(1), 0.0f);
        EXPECT_NE(few.r.CHI(1), 0.0f);
    }
}

}  // namespace
}  // namespace torvex
