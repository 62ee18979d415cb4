# SPDX-License-Identifier: MIT
# Draws CPU time per call against the start's size, both logarithmic, from bench/plot.sh's files.
# usage: gnuplot -c bench/plot.gp PICTURE.svg DATA_DIR TITLE LINES MARKS
#   LINES and MARKS: the series to draw as lines and as marks, each a file DATA_DIR/SERIES.tsv of
#   lines "bits<TAB>seconds", named ROUTINE-KIND (collatz-2^k-1, naive-random, ...).
data = ARG2
set terminal svg size 1000,600 dynamic enhanced font "sans,14" background "white"
set encoding utf8
set output ARG1
set title ARG3 noenhanced

set logscale xy
set autoscale fix
set xlabel "size of the start (bits)"
set ylabel "CPU time per call"
# SI prefixes on the time axis: 1 ms, 100 µs, ...
set micro
set format y "%.0s %cs"
set format x "10^{%L}"
set grid xtics ytics mxtics mytics lc rgb "#dddddd"
# Beside the plot, where no mark can fall under it.
set key outside right top Left reverse box spacing 1.3
# Room around the marks, so that none is cut by the border.
set offsets graph 0.06, graph 0.04, graph 0.06, graph 0.06

# The routine by its colour and its marks, filled for collatz and open for the naive search, so
# that marks that fall together both show; the kind of start by the marks' shape.
naive(s) = s[1:5] eq "naive"
colour(s) = naive(s) ? "#d95f02" : "#1b9e77"
mark(s) = (strstrt(s, "2^k-1") ? 7 : strstrt(s, "random") ? 9 : 5) - naive(s)
kind(s) = strstrt(s, "2^k-1") ? "2^k − 1" : strstrt(s, "random") ? "random odd starts" : "built-in start"
label(s) = s[1:strstrt(s, "-") - 1] . ", " . kind(s)

file(s) = data . "/" . s . ".tsv"

# Each list drawn by a counted loop, and left out of the plot when empty: gnuplot works out the
# file name of an empty loop once all the same, and would warn that there is no such file.
lines = ARG4
marks = ARG5

# A run of a single size (bench/run.sh --benchmark_filter=builtin) spans no range, which gnuplot
# widens with a warning: such an axis spans a factor of 10 each way instead, a power of 10 in it.
xmin = ymin = 1e308
xmax = ymax = 0
do for [s in lines . " " . marks] {
    stats file(s) using 1 nooutput
    xmin = STATS_min < xmin ? STATS_min : xmin
    xmax = STATS_max > xmax ? STATS_max : xmax
    stats file(s) using 2 nooutput
    ymin = STATS_min < ymin ? STATS_min : ymin
    ymax = STATS_max > ymax ? STATS_max : ymax
}
if (xmin == xmax) { set xrange [xmin / 10 : xmax * 10] }
if (ymin == ymax) { set yrange [ymin / 10 : ymax * 10] }
draw_lines = 'for [i = 1:words(lines)] file(word(lines, i)) using 1:2' \
    . ' with linespoints lw 2 ps 1.2 lc rgb colour(word(lines, i)) pt mark(word(lines, i))' \
    . ' title label(word(lines, i))'
draw_marks = 'for [i = 1:words(marks)] file(word(marks, i)) using 1:2' \
    . ' with points ps 1.6 lc rgb colour(word(marks, i)) pt mark(word(marks, i))' \
    . ' title label(word(marks, i))'
if (words(marks) == 0) {
    plot @draw_lines
} else {
    if (words(lines) == 0) {
        plot @draw_marks
    } else {
        plot @draw_lines, @draw_marks
    }
}
