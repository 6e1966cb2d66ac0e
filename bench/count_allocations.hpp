// Counts the program's allocations (operator new is replaced in
// count_allocations.cpp), so a benchmark can show that a loop makes none.
#pragma once

namespace bench {

long allocations();

}  // namespace bench
