# The table of known colours in tests/tools/criteria_test.cpp, generated once with Debian's
# python3-skimage (0.19.3): /usr/bin/python3 tests/tools/data/known_colours.py
import numpy as np
from skimage.color import rgb2lab

colours = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255), (0, 0, 0), (128, 128, 128), (10, 10, 10),
           (3, 1, 2), (200, 150, 100), (46, 46, 46), (118, 118, 118), (5, 200, 30), (255, 255, 0), (90, 30, 160)]
lab = rgb2lab(np.array([colours], dtype=np.uint8))[0]
for c, l in zip(colours, lab):
    y = 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2]
    print("    {{%d, %d, %d}, %.6f, %.6f, %.6f, %.6f}," % (c + (y,) + tuple(l)))
