# Several focal groups: torvex_dif() with a named list of focal frames
# gives the command line's long CSV and joint tests for the same job
# (examples/groups), and each group's rows are that pair's two-group run.

groups_example <- function() {
  cli <- Sys.getenv("TORVEX_CLI")
  source <- Sys.getenv("TORVEX_SOURCE")
  skip_if(cli == "" || source == "",
          "TORVEX_CLI (the built torvex program) and TORVEX_SOURCE (the source tree) are not set")
  folder <- file.path(source, "examples", "groups")
  read <- function(name) read.csv(file.path(folder, paste0(name, ".csv")))
  list(cli = cli, folder = folder, reference = read("reference"),
       focal = list(spanish = read("spanish"), german = read("german"), french = read("french")))
}

same_cells <- function(ours, theirs, what) {
  for (name in names(theirs)) {
    mine <- ours[[name]]
    cli <- theirs[[name]]
    if (is.factor(mine) || is.character(mine) || is.character(cli)) {
      mine <- as.character(mine)
      cli <- as.character(cli)
      cli[cli == ""] <- NA
      mine[!is.na(mine) & mine == ""] <- NA
    } else if (is.logical(mine)) {
      cli <- as.logical(cli)
    } else {
      mine <- single(mine)
      cli <- single(cli)
    }
    expect_identical(mine, cli, label = paste(what, name))
  }
}

test_that("a list of focal frames gives the command line's long and joint tables", {
  e <- groups_example()
  copy <- tempfile("groups")
  dir.create(copy)
  file.copy(list.files(e$folder, full.names = TRUE), copy)
  status <- system2(e$cli, c("run", shQuote(file.path(copy, "job.toml")), "--quiet"),
                    stdout = TRUE, stderr = TRUE)
  expect_null(attr(status, "status"), info = paste(status, collapse = "\n"))
  cli_items <- read.csv(file.path(copy, "items.csv"), check.names = FALSE, stringsAsFactors = FALSE)
  cli_joint <- read.csv(file.path(copy, "items_joint.csv"), check.names = FALSE,
                        stringsAsFactors = FALSE)
  ours <- suppressWarnings(torvex_dif(
    e$reference, e$focal, model = 2, metric = "logistic", matrices = TRUE, match = "common",
    method = "haebara", adjust = "holm",
    purify = list(enabled = TRUE, statistic = "chi-square-linked")))
  expect_s3_class(ours, "torvex_groups")
  expect_identical(levels(ours$items$group), c("spanish", "german", "french"))
  expect_identical(names(ours$items), names(cli_items))
  same_cells(ours$items, cli_items, "items")
  expect_identical(names(ours$joint), names(cli_joint))
  same_cells(ours$joint, cli_joint, "joint")
  expect_output(print(ours), "3 focal groups")
})

test_that("each group of the list is its two-group run, and faults name the groups", {
  e <- groups_example()
  args <- list(model = 2, metric = "logistic", matrices = TRUE, match = "common",
               method = "mean-mean")
  ours <- suppressWarnings(do.call(torvex_dif, c(list(e$reference, e$focal), args)))
  for (g in names(e$focal)) {
    pair <- suppressWarnings(do.call(torvex_dif, c(list(e$reference, e$focal[[g]]), args)))
    rows <- ours$items[ours$items$group == g, -1]
    rownames(rows) <- NULL
    expect_identical(rows$chi_linked, pair$chi_linked, label = g)
    expect_identical(rows$focal_b_equated, pair$focal_b_equated, label = g)
    expect_identical(attr(ours$groups[[g]], "A"), attr(pair, "A"), label = g)
  }
  expect_error(torvex_dif(e$reference, unname(e$focal), model = 2, metric = "logistic"),
               "a name of its own")
  expect_error(torvex_run(file.path(e$folder, "job.toml")), "with a list of focal frames")
  expect_error(torvex_dif(e$reference, list(a = e$focal$german, b = e$focal$french[, 1:2]),
                          model = 2, metric = "logistic", matrices = TRUE),
               "focal\\$b")
})
