# SPDX-License-Identifier: MIT
# Draws one start's trajectory, the value on a logarithmic axis against the step.
# usage: gnuplot -c doc/trajectory.gp PICTURE.svg STEPS START PEAK PEAK_STEP END_STEP
#   STEPS: lines "step value", every step of the plain 3x + 1 map; the other four are numbers.
set terminal svg size 800,360 dynamic enhanced font "sans,15" background "white"
set encoding utf8
set output ARG1

# gnuplot reads a 20-digit number, past its 64-bit integers, only as a real one, written with
# ".0"; the labels keep the numbers digit for digit.
start = real(ARG3 . ".0")
peak = real(ARG4 . ".0")
peak_step = int(ARG5)
end_step = int(ARG6)

set logscale y
set format y "10^{%L}"
set ytics 10
set xrange [0:end_step]
set yrange [1e9:1e21]
set xtics 50
set xlabel "step"
set ylabel "value"
set grid xtics ytics lc rgb "#dddddd"
set key off
set border 3
set tics nomirror

# The start's level, across the whole search, so that the end below it shows; the labels on
# opaque boxes, which the grid does not cross.
set style textbox opaque noborder
set arrow from 0, start to end_step, start nohead dt 2 lw 1.5 lc rgb "#555555"
set label 1 "start " . ARG3 at end_step / 2, start offset 0, 0.8 center noenhanced boxed \
    textcolor rgb "#555555"
set label 2 "below the start at step " . ARG6 at end_step, start offset 0, -0.9 right \
    noenhanced boxed textcolor rgb "#555555"
set label 3 "peak " . ARG4 . " at step " . ARG5 at peak_step, peak offset 1.2, 0.5 left \
    noenhanced boxed point pt 7 ps 1.2 lc rgb "#d95f02"

plot ARG2 using 1:2 with lines lw 1.5 lc rgb "#1b9e77" title "the value at each step"
