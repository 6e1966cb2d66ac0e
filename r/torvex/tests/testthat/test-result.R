# The result as a whole: typed columns, the run's attributes, summary,
# print of a subset, and the job's outputs written by torvex_run.
test_that("columns are typed and the result carries A and K with SEs, DTF and the settings", {
  r <- read.csv(est2pl("form5_a_b.csv"), row.names = 1)
  f <- read.csv(est2pl("form1_a_b.csv"), row.names = 1)
  x <- suppressWarnings(torvex_dif(r, f, model = 2, metric = "logistic", method = "mean-mean",
                                   match = "common",
                                   reference_vcov = est2pl_vcov("form5_a_b_vcov.csv"),
                                   focal_vcov = est2pl_vcov("form1_a_b_vcov.csv"),
                                   set = c("replication.draws=200", "replication.seed=3")))
  expect_type(x$number, "integer")
  expect_type(x$flag_chi, "logical")
  expect_type(x$flag_cua_rep, "logical")
  expect_s3_class(x$status_chi_linked, "factor")
  expect_s3_class(x$status_cua_rep, "factor")
  expect_s3_class(x$ets_class, "factor")
  expect_equal(levels(x$ets_class), c("A", "B", "C"))
  expect_type(x$draws_cua_rep, "double")
  expect_equal(c(attr(x, "se_A"), attr(x, "se_K")), c(0.021313, 0.024224), tolerance = 5e-7 / 0.02)
  expect_true(is.finite(attr(x, "DTF")))
  expect_equal(attr(x, "dfit")$status, "computed")
  expect_equal(attr(x, "replication")$draws, 200)
  expect_equal(attr(x, "replication")$seed, 3)
  # The test's DTF against the draws, as the JSON gives it.
  expect_equal(attr(x, "replication")$status_DTF, "computed")
  expect_true(attr(x, "replication")$p_DTF >= 1 / 201 && attr(x, "replication")$p_DTF <= 1)
  expect_equal(attr(x, "replication")$p_DTF < 0.05,
               attr(x, "DTF") > attr(x, "replication")$cutoff_DTF)
  # Rows keep the attributes; a subset of columns prints those columns.
  y <- x[x$label %in% c("I31", "I32"), ]
  expect_identical(attr(y, "se_A"), attr(x, "se_A"))
  expect_output(print(x[, c("label", "chi", "flag_chi")]), "label +chi +flag_chi")
  printed <- capture.output(print(x[1:2, c("number", "label", "reference_b", "focal_b_equated",
                                            "cutoff_cua_rep")]))
  expect_true(any(grepl("cutoff_cua_rep", printed)))
  s <- capture.output(print(summary(x)))
  expect_true(any(grepl("A = 0.9649\\d+ \\(SE 0.0213\\d+\\), K = .* \\(SE 0.0242\\d+\\)", s)))
  expect_true(any(grepl("^DTF: ", s)))
  expect_true(any(grepl("cua_rep +10", s)))
  expect_true(any(grepl("chi_linked +10", s)))
})

test_that("torvex_run(write = TRUE) writes the job's outputs as the command line does", {
  cli <- Sys.getenv("TORVEX_CLI")
  skip_if(cli == "", "TORVEX_CLI (the built torvex program) is not set")
  inputs <- list.files(dirname(est2pl("job_linked.toml")), full.names = TRUE)
  ours <- tempfile("ours")
  theirs <- tempfile("theirs")
  for (d in c(ours, theirs)) {
    dir.create(d)
    file.copy(inputs, d)
  }
  x <- suppressWarnings(torvex_run(file.path(ours, "job_linked.toml"), write = TRUE))
  expect_equal(system2(cli, c("run", file.path(theirs, "job_linked.toml"), "--quiet"),
                       stderr = FALSE), 0)
  # The same but for the folders the job names.
  for (output in c("items_linked.csv", "run_linked.json", "linked.html"))
    expect_identical(gsub(ours, theirs, readLines(file.path(ours, output)), fixed = TRUE),
                     readLines(file.path(theirs, output)), label = output)
  expect_equal(nrow(x), 10)
  # Without write nothing is written; an output that cannot be written is an R error.
  file.remove(file.path(ours, "items_linked.csv"))
  torvex_run(file.path(ours, "job_linked.toml")) |> suppressWarnings()
  expect_false(file.exists(file.path(ours, "items_linked.csv")))
  dir.create(file.path(ours, "items_linked.csv"))
  expect_error(suppressWarnings(torvex_run(file.path(ours, "job_linked.toml"), write = TRUE)),
               "items_linked.csv")
})

test_that("torvex_run(pdf = PATH) prints the page to PDF through headless Chromium", {
  ours <- tempfile("pdf")
  dir.create(ours)
  file.copy(list.files(dirname(est2pl("job_linked.toml")), full.names = TRUE), ours)
  job <- file.path(ours, "job_linked.toml")
  expect_error(torvex_run(job, pdf = "page.pdf"), "give write = TRUE")
  expect_error(torvex_run(job, write = TRUE, pdf = c("a.pdf", "b.pdf")), "pdf")
  chromium <- Sys.getenv("TORVEX_CHROMIUM")
  skip_if(chromium == "" && Sys.which("chromium") == "" && Sys.which("chromium-browser") == "",
          "no chromium to print with")
  # A relative path is taken from R's working directory, not the job's folder.
  old <- setwd(tempdir())
  on.exit(setwd(old))
  page <- basename(tempfile("page", fileext = ".pdf"))
  x <- suppressWarnings(torvex_run(job, write = TRUE, pdf = page))
  expect_equal(nrow(x), 10)
  expect_true(file.exists(file.path(tempdir(), page)))
  expect_false(file.exists(file.path(ours, page)))
  expect_identical(readBin(file.path(tempdir(), page), "raw", 5L), charToRaw("%PDF-"))
})
