# Prints the points of a mountain ridge as a polygon for ImageMagick's -draw:
# a sum of a few sine waves with seeded phases and a little jitter, closed at the bottom.
#   awk -v seed=N -v w=WIDTH -v h=HEIGHT -v base=Y -v amp=PX -v step=PX -f ridge.awk
BEGIN {
  srand(seed)
  for (k = 1; k <= 4; k++) { ph[k] = rand() * 6.2832; fr[k] = (0.6 + rand()) * k * 0.0045 }
  printf "polygon 0,%d", h
  for (x = 0; x <= w + step; x += step) {
    y = base
    for (k = 1; k <= 4; k++) y -= amp / k * sin(x * fr[k] + ph[k])
    y += (rand() - 0.5) * amp * 0.12
    printf " %d,%d", x, y
  }
  printf " %d,%d\n", w + step, h
}
