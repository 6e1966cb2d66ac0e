library(testthat)
library(torvex)

test_check("torvex")
