#!/usr/bin/python3
"""What a Python user would write to measure a focus run: astropy reads each frame, SEP
subtracts the background, extracts the stars and takes each one's half-flux radius, and the
median per frame is printed."""

import sys

import numpy as np
import sep
from astropy.io import fits

for path in sys.argv[1:]:
    data = fits.getdata(path).astype(np.float32)
    background = sep.Background(data)
    data -= background
    objects = sep.extract(data, 2.0, err=background.globalrms, minarea=5)
    radii, flags = sep.flux_radius(data, objects["x"], objects["y"], 6.0 * objects["a"], 0.5,
                                   normflux=objects["flux"], subpix=5)
    good = (flags == 0) & np.isfinite(radii) & (radii > 0)
    print("%s,%.4f,%d" % (path, np.median(radii[good]), good.sum()))
