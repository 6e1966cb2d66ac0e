// [lord]: what Lord's chi-square and the joint Wald tests compare.
#include "job/sections.hpp"

namespace torvex::job {

void read_lord(Values& values, Job& job) {
    if (const auto w = values.word("lord.parameters"))
        job.run.parameterisation = *w == 0 ? Parameterisation::Difficulty : Parameterisation::Intercept;
}

}  // namespace torvex::job
