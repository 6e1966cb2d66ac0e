// Test and bench support: a bank of items of any length held in vectors,
// with the run fields the computing steps read, for calls::lordcs and the
// other index calls.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "group_columns.hpp"

namespace torvex::testing {

struct ItemBank {
    std::int32_t NPAR = 3;
    bool FIXC = false;
    float D = 1.702f;
    std::int32_t NITEM = 0;
    float A = 1.1f;
    float K = -0.2f;
    float THETA1 = -4.0f;
    float THETA2 = 4.0f;
    GroupColumns g1, g2;
};

inline std::vector<std::vector<float>*> columns_of(GroupColumns& g) {
    return {&g.A, &g.B, &g.C, &g.VA, &g.VB, &g.VC, &g.CAB, &g.CAC, &g.CBC};
}

// The per-item indices as the dialogue's result table names them, in
// columns of any length: what the index calls fill over vectors.
struct ResultVectors {
    std::vector<float> CHI, PCHI;
    std::vector<float> ESA, VESA, ZESA, PESA;
    std::vector<float> EUA, EEUA, VEUA;
    std::vector<float> H, VH, ZH, PH;
    std::vector<float> CSA, CUA;
};

inline std::vector<std::vector<float>*> columns_of(ResultVectors& r) {
    return {&r.CHI, &r.PCHI, &r.ESA, &r.VESA, &r.ZESA, &r.PESA, &r.EUA, &r.EEUA,
            &r.VEUA, &r.H,   &r.VH,   &r.ZH,  &r.PH,   &r.CSA,  &r.CUA};
}

// Result columns of `items` zeros.
inline ResultVectors result_columns(std::int32_t items) {
    ResultVectors r;
    for (std::vector<float>* c : columns_of(r)) c->assign(static_cast<std::size_t>(items), 0.0f);
    return r;
}

// `items` random items with positive definite matrices, of every kind the
// routines tell apart: every 7th item has equal discriminations after
// equating, every 5th (and, with FIXC, every one) equal c.
inline ItemBank random_bank(std::int32_t items, std::int32_t NPAR, bool FIXC) {
    ItemBank bank;
    bank.NPAR = NPAR;
    bank.FIXC = FIXC;
    bank.NITEM = items;
    std::mt19937 random(20261222);
    auto in = [&](float lo, float hi) {
        return std::uniform_real_distribution<float>(lo, hi)(random);
    };
    const auto n = static_cast<std::size_t>(items);
    for (GroupColumns* g : {&bank.g1, &bank.g2}) {
        for (std::vector<float>* c : columns_of(*g)) c->resize(n);
    }
    for (std::size_t i = 0; i < n; ++i) {
        bank.g1.A[i] = in(0.5f, 2.0f);
        bank.g2.A[i] = i % 7 == 0 ? bank.g1.A[i] * bank.A : in(0.5f, 2.0f);
        bank.g1.B[i] = in(-2.5f, 2.5f);
        bank.g2.B[i] = in(-2.5f, 2.5f);
        bank.g1.C[i] = in(0.05f, 0.3f);
        bank.g2.C[i] = FIXC || i % 5 == 0 ? bank.g1.C[i] : in(0.05f, 0.3f);
        for (GroupColumns* g : {&bank.g1, &bank.g2}) {
            g->VA[i] = in(0.01f, 0.05f);
            g->VB[i] = in(0.01f, 0.05f);
            g->VC[i] = in(0.001f, 0.005f);
            g->CAB[i] = in(-0.003f, 0.003f);
            g->CAC[i] = in(-0.0005f, 0.0005f);
            g->CBC[i] = in(-0.0005f, 0.0005f);
        }
    }
    return bank;
}

}  // namespace torvex::testing
