# The R side of the front end's ISE benchmark (bench/frontend_ise.sh).
#   Rscript frontend_ise.R samples DIR   draws the samples once, into DIR/samples/
#   Rscript frontend_ise.R table DIR     R's density(bw = "SJ") on the same
#                                        samples and points, the ISE of every
#                                        estimate, and the Markdown table
args <- commandArgs(trailingOnly = TRUE)
if (length(args) != 2 || !(args[1] %in% c("samples", "table"))) {
  stop("usage: Rscript frontend_ise.R samples|table DIR")
}
mode <- args[1]
dir <- args[2]

sizes <- c(1000, 10000)
seeds <- 1:5
shifts <- c(1, 4, 8, 16)

# The densities: a sampler and the true density, each.
claw_means <- (0:4) / 2 - 1
densities <- list(
  bumps = list(
    label = "two bumps 0.35 N(2, 0.25^2) + 0.65 N(4.3, 0.4^2)",
    draw = function(n) {
      first <- runif(n) < 0.35
      ifelse(first, rnorm(n, 2, 0.25), rnorm(n, 4.3, 0.4))
    },
    truth = function(x) 0.35 * dnorm(x, 2, 0.25) + 0.65 * dnorm(x, 4.3, 0.4)),
  claw = list(
    label = "claw 0.5 N(0, 1) + sum 0.1 N(l/2 - 1, 0.1^2)",
    draw = function(n) {
      component <- sample(0:5, n, replace = TRUE, prob = c(0.5, rep(0.1, 5)))
      z <- rnorm(n)
      ifelse(component == 0, z, claw_means[pmax(component, 1)] + 0.1 * z)
    },
    truth = function(x) {
      y <- 0.5 * dnorm(x)
      for (m in claw_means) y <- y + 0.1 * dnorm(x, m, 0.1)
      y
    }),
  beta22 = list(
    label = "Beta(2, 2), Support 'unit'",
    draw = function(n) rbeta(n, 2, 2),
    truth = function(x) ifelse(x >= 0 & x <= 1, 6 * x * (1 - x), 0)),
  step = list(
    label = "step 0.5 U(0, 1) + 0.5 U(0.3, 0.7), Support 'unit'",
    draw = function(n) {
      inner <- runif(n) < 0.5
      ifelse(inner, runif(n, 0.3, 0.7), runif(n))
    },
    truth = function(x) ifelse(x >= 0 & x <= 1, 0.5, 0) + ifelse(x >= 0.3 & x < 0.7, 1.25, 0)),
  exp1 = list(
    label = "Exp(1), Support 'positive' (a hard edge at 0)",
    draw = function(n) rexp(n),
    truth = function(x) ifelse(x >= 0, exp(-x), 0)))
supports <- c(bumps = "auto", claw = "auto", beta22 = "unit", step = "unit", exp1 = "positive")

sample_file <- function(name, n, seed) {
  file.path(dir, "samples", sprintf("%s_n%d_seed%d", name, n, seed))
}

if (mode == "samples") {
  dir.create(file.path(dir, "samples"), recursive = TRUE, showWarnings = FALSE)
  index <- c()
  for (name in names(densities)) {
    for (n in sizes) {
      for (seed in seeds) {
        set.seed(seed)
        x <- densities[[name]]$draw(n)
        base <- sample_file(name, n, seed)
        writeLines(sprintf("%.17g", x), paste0(base, ".txt"))
        index <- c(index, sprintf("%s %s %s", base, name, supports[[name]]))
      }
    }
  }
  writeLines(index, file.path(dir, "samples", "index.txt"))
  quit(save = "no")
}

read_numbers <- function(file) scan(file, quiet = TRUE)
ise <- function(f, truth, dx) sum((f - truth)^2) * dx

rows <- c()
for (name in names(densities)) {
  for (n in sizes) {
    results <- matrix(NA, nrow = length(seeds), ncol = length(shifts) + 1)
    for (k in seq_along(seeds)) {
      base <- sample_file(name, n, seeds[k])
      x <- read_numbers(paste0(base, ".txt"))
      xi <- read_numbers(paste0(base, ".xi.txt"))
      N <- length(xi)
      dx <- (xi[N] - xi[1]) / (N - 1)
      truth <- densities[[name]]$truth(xi)
      for (j in seq_along(shifts)) {
        f <- read_numbers(sprintf("%s.pw_S%d.txt", base, shifts[j]))
        results[k, j] <- ise(f, truth, dx)
      }
      # R's estimate on the same points, renormalised to integrate to 1 over
      # the support by the same cell sum (kernel mass beyond a bound is lost).
      d <- density(x, bw = "SJ", from = xi[1], to = xi[N], n = N)
      stopifnot(max(abs(d$x - xi)) < 1e-9 * (xi[N] - xi[1]))
      fr <- d$y / (sum(d$y) * dx)
      results[k, length(shifts) + 1] <- ise(fr, truth, dx)
    }
    means <- colMeans(results)
    best <- which.min(means)
    cells <- sprintf("%.3g", means)
    cells[best] <- paste0("**", cells[best], "**")
    rows <- c(rows, sprintf("| %s | %d | %s |", densities[[name]]$label, n,
                            paste(cells, collapse = " | ")))
  }
}
header <- c(
  sprintf("| Density | n | %s | R density(), bw = \"SJ\" |",
          paste(sprintf("Shifts %d", shifts), collapse = " | ")),
  paste0("|---|---|", paste(rep("---", length(shifts) + 1), collapse = "|"), "|"))
table <- c(header, rows)
writeLines(table, file.path(dir, "table.md"))
writeLines(table)
