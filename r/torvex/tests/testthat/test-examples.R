# Every example of the source tree's examples/: torvex_dif on the example's
# tables read into R gives the figures of the command line's CSV for the
# same job, compared as the single-precision values both stand for.  The
# command line (TORVEX_CLI) and the source tree (TORVEX_SOURCE) are named
# by the environment; .ci/run sets both.

# Reads a record-format file into a data frame: `records` fixed-width
# records per item after `skip`, each split by its field widths (negative:
# columns passed over), the values named in order.
read_records <- function(path, skip, widths, names) {
  lines <- readLines(path)
  lines <- lines[(skip + 1L):length(lines)]
  per_item <- length(widths)
  lines <- lines[seq_len(length(lines) - length(lines) %% per_item)]
  items <- split(lines, rep(seq_len(length(lines) / per_item), each = per_item))
  values <- t(vapply(items, function(records) {
    unlist(Map(function(record, w) {
      ends <- cumsum(abs(w))
      starts <- ends - abs(w) + 1L
      fields <- substring(sprintf("%-*s", max(ends), record), starts, ends)[w > 0]
      as.numeric(fields)
    }, records, widths))
  }, numeric(length(names))))
  as.data.frame(`dimnames<-`(values, list(NULL, names)))
}

two_pl <- c("a", "b", "va", "cab", "vb")
examples <- list(
  list(folder = "onepl_varcov", job = "job.toml",
       read = function() list(read_records("reference.par", 1, list(c(-5, 9, 9)), c("b", "vb")),
                              read_records("focal.par", 0, list(c(-5, 9, 9)), c("b", "vb"))),
       args = list(model = 1, metric = "logistic", matrices = TRUE, A = 1, K = 0.15,
                   interval = c(-3, 3))),
  list(folder = "threepl_fixedc_varcov", job = "job.toml",
       read = function() list(
         read_records("english.par", 3, list(c(10, 10, 10), c(10, 10, 10)),
                      c("a", "b", "c", "va", "cab", "vb")),
         read_records("spanish.par", 2, list(c(-5, 10, 10, 10), c(-5, 10, 10, 10)),
                      c("a", "b", "c", "va", "cab", "vb"))),
       args = list(model = 3, fixed_c = TRUE, metric = "logistic", matrices = TRUE, A = 0.95,
                   K = 0.1, interval = c(-3, 3))),
  list(folder = "threepl_freec", job = "job.toml",
       read = function() list(read_records("form_2019.par", 0, list(c(8, 8, 8)), c("a", "b", "c")),
                              read_records("form_2023.par", 0, list(c(8, 8, 8)), c("a", "b", "c"))),
       args = list(model = 3, metric = "logistic", A = 1.25, K = -0.1, interval = c(-3, 3))),
  list(folder = "threepl_freec_varcov", job = "job.toml",
       read = function() {
         w <- list(c(8, 8, 8, 10, 10, 10, 10, 10, 10))
         n <- c("a", "b", "c", "va", "cab", "vb", "cac", "cbc", "vc")
         list(read_records("paper.par", 0, w, n), read_records("online.par", 0, w, n))
       },
       args = list(model = 3, metric = "normal", matrices = TRUE, A = 0.9, K = 0.05,
                   interval = c(-2.5, 2.5))),
  list(folder = "twopl_crossing", job = "job.toml",
       read = function() list(read_records("reference.par", 1, list(c(8, 8, 10, 10, 10)), two_pl),
                              read_records("focal.par", 1, list(c(8, 8, 10, 10, 10)), two_pl)),
       args = list(model = 2, metric = "normal", matrices = TRUE, A = 1.1, K = 0.2,
                   interval = c(-3, 3))),
  list(folder = "twopl_normal", job = "job.toml",
       read = function() list(read_records("urban.par", 0, list(c(10, 10)), c("a", "b")),
                              read_records("rural.par", 0, list(c(10, 10)), c("a", "b"))),
       args = list(model = 2, metric = "normal", A = 1.1, K = -0.2, interval = c(-3, 3))),
  list(folder = "twopl_varcov_100", job = "job.toml",
       read = function() list(read_records("grade4.par", 1, list(c(8, 8, 10, 10, 10)), two_pl),
                              read_records("grade5.par", 1, list(c(8, 8, 10, 10, 10)), two_pl)),
       args = list(model = 2, metric = "logistic", matrices = TRUE, A = 1.25, K = -0.3,
                   interval = c(-3, 3))),
  list(folder = "twopl_varcov_100_tables", job = "job.toml",
       read = function() list(read.csv("grade4.csv", fileEncoding = "UTF-8-BOM",
                                       check.names = FALSE),
                              read.table("grade5.txt", header = TRUE)),
       args = list(model = 2, metric = "logistic", matrices = TRUE, A = 1.25, K = -0.3,
                   interval = c(-3, 3))),
  list(folder = "kolen_brennan", job = "job.toml",
       read = function() list(read.csv("reference.csv"), read.csv("focal.csv")),
       args = list(model = 3, D = 1.7, method = "haebara")))
# The examples of groups given by responses: each group calibrated in R by
# torvex_calibrate, as the job calibrates it.
examples[[length(examples) + 1L]] <- list(
  folder = "responses_2pl", job = "job.toml", calibrated = TRUE,
  read = function() lapply(c("reference_responses.csv", "focal_responses.csv"), function(f)
    torvex_calibrate(read.csv(f)[-1], model = 2, metric = "logistic", points = 61)),
  args = list(model = 2, metric = "logistic", method = "stocking-lord", adjust = "holm",
              purify = list(statistic = "chi-square-linked")))
examples[[length(examples) + 1L]] <- list(
  folder = "lsat6", job = "job.toml", calibrated = TRUE,
  read = function() rep(list(torvex_calibrate(read.csv("lsat6_patterns.csv"), model = 2,
                                              metric = "logistic", count = "count",
                                              points = 21)), 2),
  args = list(model = 2, metric = "logistic"))
est2pl <- function() list(read.csv("form5_a_b.csv", row.names = 1),
                          read.csv("form1_a_b.csv", row.names = 1))
gauss_hermite <- list(quadrature = "gauss-hermite", points = 30)
for (method in c("mean_mean", "mean_sigma", "haebara", "stocking_lord")) {
  examples[[length(examples) + 1L]] <- list(
    folder = "est2pl", job = paste0("job_", method, ".toml"), read = est2pl,
    args = c(list(model = 2, metric = "logistic", match = "common",
                  method = sub("_", "-", method)),
             if (method %in% c("haebara", "stocking_lord")) list(criterion = gauss_hermite)))
}

# The command line's CSV of a job, run in a scratch copy of its folder so
# that the job's own outputs go there.
cli_csv <- function(cli, folder, job, set = character()) {
  copy <- tempfile("cli")
  run_cli_on_copy(cli, folder, job, "--csv", file.path(copy, "items_from_cli.csv"),
                  as.vector(rbind(rep("--set", length(set)), shQuote(set))), copy = copy)
  read.csv(file.path(copy, "items_from_cli.csv"), check.names = FALSE, stringsAsFactors = FALSE)
}

test_that("torvex_dif on every example's tables gives the command line's figures", {
  cli <- Sys.getenv("TORVEX_CLI")
  source <- Sys.getenv("TORVEX_SOURCE")
  skip_if(cli == "" || source == "",
          "TORVEX_CLI (the built torvex program) and TORVEX_SOURCE (the source tree) are not set")
  # examples/groups, of several focal groups, has its own test (test-groups.R),
  # as has examples/mixed, of polytomous items (test-polytomous.R);
  # examples/simulation holds a simulation study's design, not a DIF job.
  folders <- setdiff(list.dirs(file.path(source, "examples"), full.names = FALSE,
                               recursive = FALSE), c("library", "groups", "mixed", "simulation"))
  expect_setequal(unique(vapply(examples, `[[`, "", "folder")), folders)
  for (e in examples) {
    folder <- file.path(source, "examples", e$folder)
    what <- file.path(e$folder, e$job)
    cli_table <- cli_csv(cli, folder, e$job)
    old <- setwd(folder)
    frames <- tryCatch(e$read(), finally = setwd(old))
    ours <- suppressWarnings(do.call(torvex_dif, c(list(frames[[1]], frames[[2]]), e$args)))
    # A run over calibrations in R has no calibration columns of its own
    # (the calibrations hold them, and their item fit); every other column is the command line's.
    dif_table <- if (isTRUE(e$calibrated))
      cli_table[!grepl("_se_[abc]$|_calibration_status$|_sx2", names(cli_table))] else cli_table
    expect_same_cells(ours, dif_table, what)
    # The job file itself, record formats read by the dialogue's reader.
    expect_same_cells(suppressWarnings(torvex_run(file.path(folder, e$job))), cli_table,
                      paste(what, "(torvex_run)"))
  }
})

test_that("the job's other sections given by set: replication and DFIT as on the command line", {
  cli <- Sys.getenv("TORVEX_CLI")
  source <- Sys.getenv("TORVEX_SOURCE")
  skip_if(cli == "" || source == "",
          "TORVEX_CLI (the built torvex program) and TORVEX_SOURCE (the source tree) are not set")
  e <- examples[[which(vapply(examples, `[[`, "", "folder") == "twopl_varcov_100")]]
  folder <- file.path(source, "examples", e$folder)
  set <- c("replication.draws=200", "replication.seed=7", "dfit.points=41")
  cli_table <- cli_csv(cli, folder, e$job, set)
  expect_true("p_ncdif_rep" %in% names(cli_table))
  old <- setwd(folder)
  frames <- tryCatch(e$read(), finally = setwd(old))
  ours <- suppressWarnings(do.call(torvex_dif, c(list(frames[[1]], frames[[2]]), e$args,
                                                 list(set = set))))
  expect_same_cells(ours, cli_table, "twopl_varcov_100 with replication")
})

test_that("a bank of many row blocks, with labels that need quoting, gives the command line's figures", {
  cli <- Sys.getenv("TORVEX_CLI")
  skip_if(cli == "", "TORVEX_CLI (the built torvex program) is not set")
  set.seed(3)
  n <- 3000L
  labels <- sprintf("I%04d", seq_len(n))
  labels[c(7L, 1500L, 2999L)] <- c("Q7, part \"b\"", " spaced ", "\u00e9l\u00e8ve")
  bank <- function(shift) {
    a <- round(exp(rnorm(n, 0, 0.3)), 4)
    data.frame(a = a, b = round(rnorm(n) + shift, 4), va = round(runif(n, 0.002, 0.01), 5),
               cab = round(runif(n, -0.002, 0.002), 5), vb = round(runif(n, 0.003, 0.02), 5),
               row.names = labels)
  }
  reference <- bank(0)
  focal <- bank(0.1)
  folder <- tempfile("bank")
  dir.create(folder)
  write.csv(reference, file.path(folder, "reference.csv"), fileEncoding = "UTF-8")
  write.csv(focal, file.path(folder, "focal.csv"), fileEncoding = "UTF-8")
  writeLines(c("[model]", "parameters = 2", "metric = \"logistic\"", "matrices = true",
               "[reference]", "file = \"reference.csv\"", "format = \"csv\"",
               "[focal]", "file = \"focal.csv\"", "format = \"csv\"",
               "[equating]", "a = 1.1", "k = -0.2"),
             file.path(folder, "job.toml"))
  cli_table <- cli_csv(cli, folder, "job.toml")
  ours <- torvex_dif(reference, focal, model = 2, metric = "logistic", matrices = TRUE,
                     A = 1.1, K = -0.2)
  expect_equal(nrow(ours), n)
  expect_same_cells(ours, cli_table, "generated bank")
  # The same bits on one thread and on three, each said in the attribute.
  for (threads in c(1L, 3L)) {
    again <- torvex_dif(reference, focal, model = 2, metric = "logistic", matrices = TRUE,
                        A = 1.1, K = -0.2, threads = threads)
    expect_identical(attr(again, "threads"), sprintf("%d (threads argument)", threads))
    attr(again, "threads") <- attr(ours, "threads")
    expect_identical(again, ours)
  }
  expect_match(attr(ours, "threads"), "^[0-9]+ \\((affinity|cgroup quota|OMP_NUM_THREADS)")
})
