# SPDX-License-Identifier: MIT
# Draws CPU time per call against the start's size, both logarithmic, from bench/plot.sh's data.
# usage: gnuplot -c bench/plot.gp PICTURE.svg DATA TITLE
#   DATA: six blocks, each its legend line, then lines "bits seconds": collatz and the naive
#   search, in turn, on 2^k - 1, on the random starts and on the built-in start.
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
# that both show where they meet; the kind of start by the marks' shape; 2^k - 1 as lines.
colour(i) = i % 2 ? "#d95f02" : "#1b9e77"
mark(i) = (i < 2 ? 7 : i < 4 ? 9 : 5) - i % 2
plot for [i = 0:1] ARG2 index i using 1:2 with linespoints lw 2 ps 1.2 lc rgb colour(i) \
        pt mark(i) title columnheader(1), \
    for [i = 2:5] ARG2 index i using 1:2 with points ps 1.6 lc rgb colour(i) pt mark(i) \
        title columnheader(1)
