# Polytomous items from frames: a model column and b1..bm columns are read
# as the command line reads the tables (examples/mixed gives the same item
# table), and a graded item of two categories is the two-parameter item.

mixed_example <- function() {
  cli <- Sys.getenv("TORVEX_CLI")
  source <- Sys.getenv("TORVEX_SOURCE")
  skip_if(cli == "" || source == "",
          "TORVEX_CLI (the built torvex program) and TORVEX_SOURCE (the source tree) are not set")
  list(cli = cli, folder = file.path(source, "examples", "mixed"))
}

test_that("a mixed-format test gives the command line's item table", {
  e <- mixed_example()
  copy <- run_cli_on_copy(e$cli, e$folder, "job.toml")
  cli_items <- read.csv(file.path(copy, "items.csv"), check.names = FALSE,
                        stringsAsFactors = FALSE)
  read <- function(name) read.csv(file.path(e$folder, paste0(name, ".csv")),
                                  stringsAsFactors = FALSE)
  ours <- torvex_dif(read("reference"), read("focal"), model = 3, fixed_c = TRUE,
                     metric = "logistic", matrices = TRUE, method = "stocking-lord",
                     adjust = "holm")
  expect_same_cells(ours, cli_items, "mixed")
  expect_identical(as.character(ours$model[21:30]), rep(c("GRM", "GPCM"), each = 5))
  expect_identical(as.character(ours$status_h[21]), "not_for_model")
})

test_that("a graded item of two categories is the two-parameter item", {
  two <- function(a, b) data.frame(item = c("Q1", "Q2", "Q3"), a = a, b = b,
                                   var_a = 0.02, cov_ab = -0.003, var_b = 0.015)
  graded <- function(a, b) data.frame(item = c("Q1", "Q2", "Q3"), model = "GRM", a = a,
                                      b1 = b, var_a = 0.02, cov_ab1 = -0.003, var_b1 = 0.015)
  r <- list(a = c(1.2, 0.8, 1.5), b = c(-0.5, 0.3, 1.0))
  f <- list(a = c(1.0, 1.1, 1.5), b = c(-0.1, 0.3, 0.7))
  plain <- torvex_dif(two(r$a, r$b), two(f$a, f$b), model = 2, metric = "logistic",
                      matrices = TRUE, A = 1, K = 0)
  poly <- torvex_dif(graded(r$a, r$b), graded(f$a, f$b), model = 2, metric = "logistic",
                     matrices = TRUE, A = 1, K = 0)
  for (name in c("chi", "p_chi", "esa", "var_esa", "z_esa", "eua", "csa", "cua", "ncdif"))
    expect_equal(poly[[name]], plain[[name]], tolerance = 1e-6, label = name)
  expect_identical(poly$reference_b1, plain$reference_b)
  expect_identical(as.character(poly$status_h), rep("not_for_model", 3))
  expect_error(torvex_dif(graded(c(1.2, -0.8, 1.5), r$b), graded(f$a, f$b), model = 2,
                          metric = "logistic", matrices = TRUE, A = 1, K = 0),
               "reference item 2 \\(\"Q2\"\\): a is -0.8; a slope must be above 0")
})

test_that("a mixed-format test in two focal groups gives the command line's long and joint tables", {
  e <- mixed_example()
  copy <- run_cli_on_copy(e$cli, e$folder, "groups.toml")
  cli_items <- read.csv(file.path(copy, "groups.csv"), check.names = FALSE,
                        stringsAsFactors = FALSE)
  cli_joint <- read.csv(file.path(copy, "groups_joint.csv"), check.names = FALSE,
                        stringsAsFactors = FALSE)
  read <- function(name) read.csv(file.path(e$folder, paste0(name, ".csv")),
                                  stringsAsFactors = FALSE)
  ours <- torvex_dif(read("reference"), list(first = read("focal"), second = read("focal2")),
                     model = 3, fixed_c = TRUE, metric = "logistic", matrices = TRUE,
                     method = "stocking-lord", adjust = "holm")
  expect_s3_class(ours, "torvex_groups")
  expect_same_cells(ours$items, cli_items, "mixed groups")
  expect_same_cells(ours$joint, cli_joint, "mixed joint")
  g02 <- ours$joint[ours$joint$label == "G02", ]
  expect_identical(g02$wald_df, 8L)
  expect_identical(g02$area_df, 2L)
  # A graded item's category count differing in one focal group is refused
  # with the item and the group.
  second <- read("focal2")
  second$b3[second$item == "G03"] <- NA
  second$var_b3[second$item == "G03"] <- NA
  second$cov_ab3[second$item == "G03"] <- NA
  second$cov_b1b3[second$item == "G03"] <- NA
  second$cov_b2b3[second$item == "G03"] <- NA
  expect_error(torvex_dif(read("reference"), list(first = read("focal"), second = second),
                          model = 3, fixed_c = TRUE, metric = "logistic", matrices = TRUE,
                          method = "stocking-lord"),
               "G03.*4 categories in the reference group and 3 in the focal group \"second\"",
               class = "torvex_input_error")
})

# The full-matrix variant (job_full.toml): vcov matrices named a.M01,
# b.M01, a.G01, b1.G01, ... over both kinds of item give the command line's
# item table, the standard errors of A and K from the whole matrices.
test_that("vcov matrices over a mixed-format test give the command line's item table", {
  e <- mixed_example()
  read <- function(name) read.csv(file.path(e$folder, paste0(name, ".csv")),
                                  stringsAsFactors = FALSE)
  vcov <- function(name) as.matrix(read.csv(file.path(e$folder, paste0(name, "_vcov.csv")),
                                            row.names = 1, check.names = FALSE))
  ours <- torvex_dif(read("reference_estimates"), read("focal_estimates"), model = 3,
                     fixed_c = TRUE, metric = "logistic", method = "stocking-lord",
                     adjust = "holm", reference_vcov = vcov("reference"),
                     focal_vcov = vcov("focal"))
  cli_items <- read.csv(file.path(e$folder, "expected", "items_full.csv"), check.names = FALSE,
                        stringsAsFactors = FALSE)
  expect_same_cells(ours, cli_items, "mixed, full matrices")
  expect_identical(attr(ours, "linking")$standard_errors$from, "full matrices")
  # A step the item does not have is refused with its name.
  v <- vcov("reference")
  names <- sub("^b3\\.G01$", "b4.G01", rownames(v))
  dimnames(v) <- list(names, names)
  expect_error(torvex_dif(read("reference_estimates"), read("focal_estimates"), model = 3,
                          fixed_c = TRUE, metric = "logistic", method = "stocking-lord",
                          reference_vcov = v, focal_vcov = vcov("focal")),
               "no \"b4\"")
})
