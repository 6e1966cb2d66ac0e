# The help page torvex-settings is generated from the compiled code's table
# of the job keys each argument gives; the R code that makes the settings
# has its own list.  Each "KEY, argument ARG" the page names must be an
# argument of torvex_dif() that gives that key.
test_that("every argument the settings page names gives its key", {
  rd <- tools::Rd_db("torvex")[["torvex-settings.Rd"]]
  skip_if(is.null(rd), "the installed package has no help database")
  text <- paste(as.character(rd), collapse = "")
  pairs <- regmatches(text, gregexpr("\\\\code\\{[a-z_.]+\\}, argument \\\\code\\{[^}]+\\}:\\}\\{[^.]+",
                                     text))[[1]]
  expect_gt(length(pairs), 10L)
  for (pair in pairs) {
    parts <- regmatches(pair, regexec(
      "^\\\\code\\{([a-z_.]+)\\}, argument \\\\code\\{([^}]+)\\}:\\}\\{(.*)$", pair))[[1]]
    key <- parts[2]
    argument <- strsplit(parts[3], "$", fixed = TRUE)[[1]]
    type <- parts[4]
    # A value of the type the page gives; the first word a text allows.
    value <- if (startsWith(type, "TRUE or FALSE")) TRUE
      else if (startsWith(type, "Two numbers")) c(-1, 1)
      else if (startsWith(type, "Item labels")) "I1"
      else if (startsWith(type, "1, 2 or 3")) 2
      else if (grepl("^A (whole )?number", type)) 1
      else if (grepl("^A text: \"", type)) sub("^A text: \"([^\"]+)\".*", "\\1", type)
      else if (startsWith(type, "A text")) "x"
      else stop("no value for ", key, ": ", type)
    expect_true(argument[1] %in% names(formals(torvex_dif)), label = argument[1])
    args <- list(model = 2)
    args[[argument[1]]] <- if (length(argument) == 2L) setNames(list(value), argument[2])
      else value
    made <- vapply(do.call(torvex:::run_settings, args),
                   function(s) if (is.null(s$key)) "" else s$key, "")
    expect_true(key %in% made, label = paste(key, "from", parts[3]))
  }
})
