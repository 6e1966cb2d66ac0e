// The model table: every fact about the item response models that a step
// needs (their names, the metrics and their D, the parameters and the
// statistics each model has, the degrees of freedom of Lord's chi-square and
// the values of an item record) in one place.  Every step that branches on
// the model asks here rather than testing the number of parameters and
// whether c is fixed itself.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace torvex {

// The four kinds of item response model a run can use.
enum class ModelKind {
    OneParameter,          // 1 parameter: a = 1, c = 0
    TwoParameter,          // 2 parameters: c = 0
    ThreeParameterFixedC,  // 3 parameters with a common, fixed c
    ThreeParameterFreeC,   // 3 parameters with c estimated in each group
};

inline ModelKind model_kind(std::int32_t parameters, bool fixed_c) {
    if (parameters == 1) return ModelKind::OneParameter;
    if (parameters == 2) return ModelKind::TwoParameter;
    return fixed_c ? ModelKind::ThreeParameterFixedC : ModelKind::ThreeParameterFreeC;
}

// The nine values a group's file can give for an item: the parameters and
// their sampling variances and covariances, in the order of the columns.
enum class Parameter { A, B, C, VA, VB, VC, CAB, CAC, CBC };
inline constexpr int PARAMETER_COUNT = 9;
inline constexpr std::array<Parameter, PARAMETER_COUNT> ALL_PARAMETERS{
    Parameter::A,  Parameter::B,  Parameter::C,   Parameter::VA,  Parameter::VB,
    Parameter::VC, Parameter::CAB, Parameter::CAC, Parameter::CBC};

// The same nine in the order of an item record of a parameter file, which
// the outputs' columns and the messages keep too: the parameters, then the
// lower triangle of their matrix by rows (VA; CAB, VB; CAC, CBC, VC).
inline constexpr std::array<Parameter, PARAMETER_COUNT> RECORD_ORDER{
    Parameter::A,  Parameter::B,   Parameter::C,   Parameter::VA, Parameter::CAB,
    Parameter::VB, Parameter::CAC, Parameter::CBC, Parameter::VC};

// The statistics that carry a status of their own.  After the areas, the
// tests of CHI, ESA and H again with the sampling error of linked constants
// A and K in the covariance of the equated focal parameters (*_LINKED);
// then the indices over the focal group's ability distribution: NCDIF,
// CDIF, the signed and unsigned expected differences of the curves, and the
// ETS delta class.
enum class Statistic {
    CHI, ESA, EUA, H, CSA, CUA,
    CHI_LINKED, ESA_LINKED, H_LINKED,
    NCDIF, CDIF, SIGNED_DIFFERENCE, UNSIGNED_DIFFERENCE, ETS,
};
inline constexpr int STATISTIC_COUNT = 14;
inline constexpr std::array<Statistic, STATISTIC_COUNT> ALL_STATISTICS{
    Statistic::CHI,        Statistic::ESA,        Statistic::EUA,
    Statistic::H,          Statistic::CSA,        Statistic::CUA,
    Statistic::CHI_LINKED, Statistic::ESA_LINKED, Statistic::H_LINKED,
    Statistic::NCDIF,      Statistic::CDIF,       Statistic::SIGNED_DIFFERENCE,
    Statistic::UNSIGNED_DIFFERENCE, Statistic::ETS};

// The families of item models and the models of one item (their table,
// ITEM_MODELS, is below): a run's ModelKind names the item model of its
// dichotomous items.
enum class ItemFamily { Dichotomous, Graded, GeneralizedPartialCredit };

enum class ItemModel { OnePL, TwoPL, ThreePL, Graded, GeneralizedPartialCredit, PartialCredit };
inline constexpr int ITEM_MODEL_COUNT = 6;

// One row of the model table.
struct ModelInfo {
    ModelKind kind;
    const char* name;        // "1PL", "2PL", "3PL (fixed c)", "3PL"
    std::int32_t parameters; // number of item parameters: 1, 2 or 3
    bool fixed_c;            // c common to both groups and fixed
    bool has_a;              // a is estimated (else 1)
    bool has_c;              // c is in the curve (else 0)
    bool free_c;             // c is estimated in each group
    std::int32_t chi_df;     // degrees of freedom of Lord's chi-square
    ItemModel item_model;    // the model of each dichotomous item (its ITEM_MODELS row)
};

inline constexpr std::array<ModelInfo, 4> MODELS{{
    {ModelKind::OneParameter, "1PL", 1, false, false, false, false, 1, ItemModel::OnePL},
    {ModelKind::TwoParameter, "2PL", 2, false, true, false, false, 2, ItemModel::TwoPL},
    // With a fixed c the lower asymptote is common to both groups and is not
    // compared: Lord's chi-square tests a and b.
    {ModelKind::ThreeParameterFixedC, "3PL (fixed c)", 3, true, true, true, false, 2, ItemModel::ThreePL},
    {ModelKind::ThreeParameterFreeC, "3PL", 3, false, true, true, true, 3, ItemModel::ThreePL},
}};

inline const ModelInfo& model_info(ModelKind kind) { return MODELS[static_cast<int>(kind)]; }

// The short name of the model's parameter count: "1PL", "2PL" or "3PL".
inline const char* parameters_name(ModelKind kind) {
    static constexpr const char* NAMES[] = {"1PL", "2PL", "3PL"};
    return NAMES[model_info(kind).parameters - 1];
}

// The model's parameter count in words, as messages and pages write it:
// "one-parameter", "two-parameter" or "three-parameter".
inline const char* parameters_words(ModelKind kind) {
    static constexpr const char* WORDS[] = {"one-parameter", "two-parameter", "three-parameter"};
    return WORDS[model_info(kind).parameters - 1];
}

// Whether a group's file gives parameter p under the model: b always, a
// unless the model has one parameter, c in the three-parameter model; with
// matrices the variances and covariances of the parameters the model
// estimates (c's only with a free c).
inline bool model_has(ModelKind kind, bool has_matrices, Parameter p) {
    const ModelInfo& m = model_info(kind);
    switch (p) {
        case Parameter::A: return m.has_a;
        case Parameter::B: return true;
        case Parameter::C: return m.has_c;
        case Parameter::VB: return has_matrices;
        case Parameter::VA:
        case Parameter::CAB: return has_matrices && m.has_a;
        case Parameter::VC:
        case Parameter::CAC:
        case Parameter::CBC: return has_matrices && m.free_c;
    }
    return false;
}

// Whether the run has statistic s at all: Lord's chi-square and H need
// matrices; the exact areas are infinite under a free c; H needs two
// discriminations and a finite area; the ETS delta class is the
// one-parameter model's.
inline bool model_has(ModelKind kind, bool has_matrices, Statistic s) {
    const ModelInfo& m = model_info(kind);
    switch (s) {
        case Statistic::CHI: return has_matrices;
        case Statistic::ESA:
        case Statistic::EUA: return !m.free_c;
        case Statistic::H: return has_matrices && m.has_a && !m.free_c;
        case Statistic::CSA:
        case Statistic::CUA: return true;
        // The linking-aware tests need matrices, as the tests they repeat;
        // Z(ESA) is a test only with matrices.
        case Statistic::CHI_LINKED: return has_matrices;
        case Statistic::ESA_LINKED: return has_matrices && !m.free_c;
        case Statistic::H_LINKED: return model_has(kind, has_matrices, Statistic::H);
        case Statistic::NCDIF:
        case Statistic::CDIF:
        case Statistic::SIGNED_DIFFERENCE:
        case Statistic::UNSIGNED_DIFFERENCE: return true;
        case Statistic::ETS: return kind == ModelKind::OneParameter;
    }
    return false;
}

// The test a linking-aware statistic repeats (CHI for CHI_LINKED); every
// other statistic is its own.
inline Statistic plain_statistic(Statistic s) {
    switch (s) {
        case Statistic::CHI_LINKED: return Statistic::CHI;
        case Statistic::ESA_LINKED: return Statistic::ESA;
        case Statistic::H_LINKED: return Statistic::H;
        default: return s;
    }
}

// The number of values in one item record of a parameter file, in file
// order (parameters first, then the lower triangle of their matrix):
//   without has_matrices: one parameter: b; two: a, b; three: a, b, c;
//   with has_matrices:    one parameter: b, VB; two: a, b, VA, CAB, VB;
//                   three with fixed c: a, b, c, VA, CAB, VB; with free c
//                   also CAC, CBC, VC.
inline int values_per_record(ModelKind kind, bool has_matrices) {
    int n = 0;
    for (Parameter p : ALL_PARAMETERS) n += model_has(kind, has_matrices, p) ? 1 : 0;
    return n;
}

// The names of a parameter as the outputs show it: "a", "var_a", "cov_ab".
inline const char* parameter_name(Parameter p) {
    static constexpr const char* NAMES[] = {"a",     "b",     "c",      "var_a", "var_b",
                                            "var_c", "cov_ab", "cov_ac", "cov_bc"};
    return NAMES[static_cast<int>(p)];
}

// The names of a statistic as the outputs show it.
inline const char* statistic_name(Statistic s) {
    static constexpr const char* NAMES[] = {"chi",   "esa",  "eua",
                                            "h",     "csa",  "cua",
                                            "chi_linked", "esa_linked", "h_linked",
                                            "ncdif", "cdif", "signed_difference",
                                            "unsigned_difference", "ets"};
    return NAMES[static_cast<int>(s)];
}

// The model of one item of a test, which may mix dichotomous items (under
// the run's ModelKind, whose row above gives their parameters and
// statistics) with polytomous ones (scored 0..m, their parameters laid out
// as (a, b_1..b_m), models/item.hpp).  Each row names the item's family,
// through which a step reaches the family's curves and kernels
// (models/family.hpp: polytomous_family), never testing a model's name; the
// words are those tables write in a per-item model column (compared without
// regard to case), the first of them the name the outputs show.
// (ItemFamily and ItemModel are declared above, with the run's models.)

struct ItemModelInfo {
    ItemModel model;
    ItemFamily family;
    std::int32_t parameters;  // a dichotomous item's count (1..3); 0 for a polytomous one
    bool unit_slope;          // a = 1 for every item (the one-parameter and partial credit models)
    std::array<const char*, 4> words;  // nullptr ends the list early
};

inline constexpr std::array<ItemModelInfo, ITEM_MODEL_COUNT> ITEM_MODELS{{
    {ItemModel::OnePL, ItemFamily::Dichotomous, 1, true, {"1PL", "Rasch", "1PLM", nullptr}},
    {ItemModel::TwoPL, ItemFamily::Dichotomous, 2, false, {"2PL", "2PLM", nullptr, nullptr}},
    {ItemModel::ThreePL, ItemFamily::Dichotomous, 3, false, {"3PL", "3PLM", nullptr, nullptr}},
    {ItemModel::Graded, ItemFamily::Graded, 0, false, {"GRM", "graded", "Samejima", nullptr}},
    {ItemModel::GeneralizedPartialCredit, ItemFamily::GeneralizedPartialCredit, 0, false,
     {"GPCM", "gpc", "GPC", nullptr}},
    {ItemModel::PartialCredit, ItemFamily::GeneralizedPartialCredit, 0, true,
     {"PCM", "pc", "partial credit", nullptr}},
}};

inline const ItemModelInfo& item_model_info(ItemModel m) { return ITEM_MODELS[static_cast<int>(m)]; }
inline const char* item_model_name(ItemModel m) { return item_model_info(m).words[0]; }
inline bool is_polytomous(ItemModel m) { return item_model_info(m).family != ItemFamily::Dichotomous; }

// The item model a word names (any case, blanks around it ignored); none
// when it names none.
inline std::optional<ItemModel> item_model_named(std::string_view word) {
    while (!word.empty() && (word.front() == ' ' || word.front() == '\t')) word.remove_prefix(1);
    while (!word.empty() && (word.back() == ' ' || word.back() == '\t')) word.remove_suffix(1);
    auto same = [](std::string_view x, std::string_view y) {
        if (x.size() != y.size()) return false;
        for (std::size_t i = 0; i < x.size(); ++i) {
            const char cx = x[i] >= 'A' && x[i] <= 'Z' ? static_cast<char>(x[i] - 'A' + 'a') : x[i];
            const char cy = y[i] >= 'A' && y[i] <= 'Z' ? static_cast<char>(y[i] - 'A' + 'a') : y[i];
            if (cx != cy) return false;
        }
        return true;
    };
    for (const ItemModelInfo& info : ITEM_MODELS)
        for (const char* w : info.words)
            if (w != nullptr && same(word, w)) return info.model;
    return std::nullopt;
}

// The item model of the run's dichotomous items.
inline ItemModel dichotomous_item_model(ModelKind kind) { return model_info(kind).item_model; }

// The two metrics and their scaling constant D.
struct Metric {
    const char* name;
    float D;
};
inline constexpr Metric LOGISTIC{"logistic", 1.0f};
inline constexpr Metric NORMAL{"normal", 1.703f};
inline constexpr std::array<Metric, 2> METRICS{LOGISTIC, NORMAL};

// The metric whose D this is, if any.
inline std::optional<Metric> metric_of(float D) {
    for (const Metric& m : METRICS)
        if (m.D == D) return m;
    return std::nullopt;
}

}  // namespace torvex
