"""Colour cameras' frames of one star field, for the tests of mosaics: the field as a mono
frame, and as a Bayer mosaic (RGGB) of the same stars seen through red, green and blue filters
of unequal response, written as FITS (BAYERPAT, or FILTER) and as a DNG of a camera's black
and white levels. The light is the same in both; only the noise is drawn apart."""

import math

import numpy as np
from astropy.io import fits

from dng_file import write_bayer_dng
from make_frames import moffat_stamp, place

BLACK, WHITE = 512, 60000  # the DNG's levels, and the FITS mosaic's SATURATE
# The response of the filters of an RGGB cell, in its order: red, green, green, blue.
RESPONSE = np.array([[0.55, 1.0], [1.0, 0.7]])
SKY = 800.0


def star_light(width, height, fwhm, spacing=60.0, flux=3e5, seed=3):
    """The light of a grid of stars (jittered by a fraction of a pixel), no sky, and where
    they are; the one at the middle of the grid is bright enough to clip."""
    rng = np.random.default_rng(seed)
    light = np.zeros((height, width))
    stars = []
    for gy in range(1, int(height // spacing)):
        for gx in range(1, int(width // spacing)):
            x, y = gx * spacing + rng.uniform(-0.5, 0.5), gy * spacing + rng.uniform(-0.5, 0.5)
            stars.append({"x": x, "y": y, "flux": flux * rng.uniform(0.7, 1.3)})
    stars[len(stars) // 2]["flux"] = 2e7
    half = int(math.ceil(6 * fwhm)) + 2
    for star in stars:
        x0, y0 = int(round(star["x"])), int(round(star["y"]))
        place(light, moffat_stamp(fwhm, star["flux"], star["x"] - x0, star["y"] - y0, half),
              x0, y0)
    return light, stars


def mosaic_response(height, width):
    """Each sensor pixel's response: the RGGB cell's, repeated."""
    return np.tile(RESPONSE, (height // 2, width // 2))


def write_field(folder, name, width, height, fwhm, seed=3):
    """Writes NAME-mono.fits, NAME-bayerpat.fits, NAME-filter.fits and NAME.dng into `folder`
    and returns their paths by kind, with the stars."""
    light, stars = star_light(width, height, fwhm, seed=seed)
    rng = np.random.default_rng(seed + 100)
    mono = rng.poisson(SKY + light) + rng.normal(0, 4, light.shape)
    response = mosaic_response(height, width)
    mosaic = BLACK + rng.poisson(response * (SKY + light)) + rng.normal(0, 4, light.shape)
    mosaic = np.clip(np.round(mosaic), 0, WHITE).astype(np.uint16)
    paths = {kind: "%s/%s-%s.fits" % (folder, name, kind)
             for kind in ("mono", "bayerpat", "filter")}
    fits.PrimaryHDU(np.clip(np.round(mono), 0, 65535).astype(np.uint16)).writeto(paths["mono"])
    for kind, card in (("bayerpat", "BAYERPAT"), ("filter", "FILTER")):
        header = fits.Header()
        header[card] = "RGGB"
        header["SATURATE"] = WHITE
        fits.PrimaryHDU(mosaic, header=header).writeto(paths[kind])
    paths["dng"] = "%s/%s.dng" % (folder, name)
    write_bayer_dng(paths["dng"], mosaic)
    return paths, stars
