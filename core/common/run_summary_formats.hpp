// The two record formats that show what a run was asked to do: the dialogue's
// echo on the console and the report header write the same records.  They
// differ only in the words after the model's number of parameters.
#pragma once

#include <string_view>

#include "common/model.hpp"

namespace torvex {

// Items: TITLE, parameters, D, NITEM, FILE1, NSKIP1, FMT1, FILE2, NSKIP2, FMT2,
// A, K, theta_low, theta_high, OUTFIL.
inline constexpr std::string_view RUN_SUMMARY_FIXED_C_FORMAT =
    "(/1X,A/1X,I1,'-PARAMETER MODEL WITH FIXED C'/1X,'SCALING CONSTANT D:  ',F5.3/"
    "1X,'NUMBER OF ITEM IS: ',I3/1X,'1ST FILE NAME IS:'/1X,A/"
    "1X,'RECORD SKIPPED FROM 1ST FILE:',I4/1X,'1ST FILE FORMAT IS:'/1X,A/"
    "1X,'2ND FILE NAME IS:'/1X,A/1X,'RECORD SKIPPED FROM 2ND FILE:',I4/"
    "1X,'2ND FILE FORMAT IS:'/1X,A/1X,'EQUATING SLOPE A    :',F12.6/"
    "1X,'EQUATING INTERCEPT K:',F12.6/1X,'CLOSED-INTERVAL THETA1 IS:',F12.6/"
    "1X,'CLOSED-INTERVAL THETA2 IS:',F12.6/1X,'OUTPUT FILE NAME IS:'/1X,A/)";

inline constexpr std::string_view RUN_SUMMARY_FORMAT =
    "(/1X,A/1X,I1,'-PARAMETER MODEL'/1X,'SCALING CONSTANT D:  ',F5.3/"
    "1X,'NUMBER OF ITEM IS: ',I3/1X,'1ST FILE NAME IS:'/1X,A/"
    "1X,'RECORD SKIPPED FROM 1ST FILE:',I4/1X,'1ST FILE FORMAT IS:'/1X,A/"
    "1X,'2ND FILE NAME IS:'/1X,A/1X,'RECORD SKIPPED FROM 2ND FILE:',I4/"
    "1X,'2ND FILE FORMAT IS:'/1X,A/1X,'EQUATING SLOPE A    :',F12.6/"
    "1X,'EQUATING INTERCEPT K:',F12.6/1X,'CLOSED-INTERVAL THETA1 IS:',F12.6/"
    "1X,'CLOSED-INTERVAL THETA2 IS:',F12.6/1X,'OUTPUT FILE NAME IS:'/1X,A/)";

// The format of a run's summary under its model.
inline std::string_view run_summary_format(ModelKind model) {
    return model == ModelKind::ThreeParameterFixedC ? RUN_SUMMARY_FIXED_C_FORMAT
                                                    : RUN_SUMMARY_FORMAT;
}

}  // namespace torvex
