#!/usr/bin/python3
"""Synthetic focus runs as FITS frames, with the truth written beside them (truth.json).

A run of frames at focuser positions around a known best focus: each star a Moffat profile
(beta 3) whose FWHM follows the hyperbola w = a*sqrt(1 + ((p - c)/b)^2), or, far from focus,
a ring (an annulus with a central obstruction) blurred by the seeing, sized so that its
half-flux radius follows the same hyperbola. On top: a sky with a gradient, Poisson and read
noise, hot pixels, cosmic rays, saturated stars, stars at the edges and close pairs.

    make_frames.py OUTDIR [--frames 15] [--size 800x600] [--seed 1] [--bitpix 16]
                   [--seeing 3.0] [--brightness 1.0] [--galaxies 0] [--clip ADU]
"""

import argparse
import json
import math
import os

import numpy as np
from astropy.io import fits
from scipy.signal import fftconvolve

BETA = 3.0
SEEING_FWHM = 3.0  # the hyperbola's minimum, and the blur of the rings
OBSTRUCTION = 0.35  # central obstruction, as a fraction of the aperture's diameter
RING_FWHM = 11.0  # from this hyperbola FWHM on, stars are drawn as rings
SUPERSAMPLE = 5


def moffat_alpha(fwhm, beta=BETA):
    return fwhm / (2 * math.sqrt(2 ** (1 / beta) - 1))


def moffat_hfr(fwhm, beta=BETA):
    return moffat_alpha(fwhm, beta) * math.sqrt(2 ** (1 / (beta - 1)) - 1)


def hyperbola(position, a, b, c):
    return a * math.sqrt(1 + ((position - c) / b) ** 2)


def subpixel_grid(half, offset_x, offset_y):
    """Sub-pixel centres of a (2*half+1)^2 pixel box, relative to a star at the offset."""
    steps = (np.arange(SUPERSAMPLE) + 0.5) / SUPERSAMPLE - 0.5
    pixels = np.arange(-half, half + 1)
    coords = (pixels[:, None] + steps[None, :]).ravel()
    return np.meshgrid(coords - offset_x, coords - offset_y)


def bin_supersampled(image, size):
    return image.reshape(size, SUPERSAMPLE, size, SUPERSAMPLE).mean(axis=(1, 3))


def moffat_stamp(fwhm, flux, offset_x, offset_y, half):
    alpha = moffat_alpha(fwhm)
    x, y = subpixel_grid(half, offset_x, offset_y)
    profile = (BETA - 1) / (math.pi * alpha**2) * (1 + (x**2 + y**2) / alpha**2) ** -BETA
    return flux * bin_supersampled(profile, 2 * half + 1)


def ring_template(outer_radius, half):
    """A blurred annulus of unit flux on the supersampled grid, pixel-centred."""
    x, y = subpixel_grid(half, 0.0, 0.0)
    r = np.hypot(x, y)
    annulus = ((r <= outer_radius) & (r >= OBSTRUCTION * outer_radius)).astype(float)
    alpha = moffat_alpha(SEEING_FWHM) * SUPERSAMPLE
    k = int(math.ceil(6 * alpha))
    kx, ky = np.meshgrid(np.arange(-k, k + 1), np.arange(-k, k + 1))
    kernel = (1 + (kx**2 + ky**2) / alpha**2) ** -BETA
    blurred = fftconvolve(annulus, kernel / kernel.sum(), mode="same")
    return blurred / blurred.sum(), r


def half_flux_radius(image, r):
    order = np.argsort(r.ravel())
    cumulative = np.cumsum(image.ravel()[order])
    return float(r.ravel()[order][np.searchsorted(cumulative, 0.5 * cumulative[-1])])


def ring_for_hfr(target_hfr):
    """The outer radius whose blurred ring has the target half-flux radius, and its stamp."""
    low, high = 0.5 * target_hfr, 2.0 * target_hfr
    for _ in range(14):
        middle = 0.5 * (low + high)
        half = int(math.ceil(middle + 4 * SEEING_FWHM))
        template, r = ring_template(middle, half)
        if half_flux_radius(template, r) < target_hfr:
            low = middle
        else:
            high = middle
    half = int(math.ceil(high + 4 * SEEING_FWHM))
    template, r = ring_template(high, half)
    return high, half, bin_supersampled(template, 2 * half + 1) * SUPERSAMPLE**2


def place(image, stamp, x0, y0):
    """Adds a stamp centred on pixel (x0, y0), clipped at the frame's edges."""
    half = stamp.shape[0] // 2
    height, width = image.shape
    ys, xs = y0 - half, x0 - half
    ya, xa = max(0, ys), max(0, xs)
    yb, xb = min(height, ys + stamp.shape[0]), min(width, xs + stamp.shape[1])
    if ya < yb and xa < xb:
        image[ya:yb, xa:xb] += stamp[ya - ys : yb - ys, xa - xs : xb - xs]


def star_field(rng, width, height, spacing):
    """Star centres on a jittered grid (no two closer than about `spacing`), their fluxes and
    kinds: most are plain, a few saturated, and a few at the edges or in close pairs."""
    stars = []
    for gy in range(int(height // spacing) - 1):
        for gx in range(int(width // spacing) - 1):
            x = (gx + 1) * spacing + rng.uniform(-0.15, 0.15) * spacing
            y = (gy + 1) * spacing + rng.uniform(-0.15, 0.15) * spacing
            stars.append({"x": x, "y": y, "flux": float(rng.uniform(4e5, 8e5)), "kind": "star"})
    for star in rng.choice(len(stars), size=2, replace=False):
        stars[star]["flux"] = 1.2e7
        stars[star]["kind"] = "saturated"
    # A close pair, and stars cut by the frame's edges.
    anchor = stars[len(stars) // 2]
    anchor["kind"] = "pair"
    stars.append({"x": anchor["x"] + 4.0, "y": anchor["y"] + 2.5, "flux": anchor["flux"],
                  "kind": "pair"})
    stars.append({"x": 1.5, "y": height * 0.37, "flux": 2e5, "kind": "edge"})
    stars.append({"x": width * 0.61, "y": height - 2.0, "flux": 2e5, "kind": "edge"})
    return stars


def sersic_stamp(galaxy, half):
    """A Sersic galaxy of unit flux on the supersampled grid, its core softened by a pixel of
    seeing: galaxies do not change with focus."""
    x, y = subpixel_grid(half, galaxy["x"] - round(galaxy["x"]), galaxy["y"] - round(galaxy["y"]))
    n, re, q, angle = galaxy["n"], galaxy["re"], galaxy["q"], galaxy["angle"]
    b = 2 * n - 1 / 3 + 0.009876 / n
    u = x * math.cos(angle) + y * math.sin(angle)
    v = (-x * math.sin(angle) + y * math.cos(angle)) / q
    profile = np.exp(-b * ((np.sqrt(u**2 + v**2 + 1) / re) ** (1 / n) - 1))
    stamp = bin_supersampled(profile, 2 * half + 1)
    return stamp / stamp.sum()


def galaxy_field(rng, width, height, count, stars, spacing):
    """Galaxies half way between the stars' grid points, of half-light radii 4 to 7 px."""
    galaxies = []
    while len(galaxies) < count:
        x = (int(rng.integers(1, width // spacing - 1)) + 0.5) * spacing
        y = (int(rng.integers(1, height // spacing - 1)) + 0.5) * spacing
        if any(abs(g["x"] - x) < 1 and abs(g["y"] - y) < 1 for g in galaxies):
            continue
        galaxies.append({"x": x + rng.uniform(-3, 3), "y": y + rng.uniform(-3, 3),
                         "re": float(rng.uniform(4, 7)), "n": float(rng.choice([1.0, 2.0, 4.0])),
                         "q": float(rng.uniform(0.55, 0.95)), "angle": float(rng.uniform(0, 3)),
                         "flux": float(rng.uniform(3e5, 1e6))})
    return galaxies


def render(rng, width, height, stars, fwhm, bitpix, galaxies=(), clip=None):
    sky = 1000.0 + 300.0 * np.linspace(0, 1, width)[None, :] + 100.0 * np.linspace(
        0, 1, height)[:, None]
    light = np.zeros((height, width))
    frame = {"fwhm": fwhm, "hfr": moffat_hfr(fwhm), "ring": fwhm >= RING_FWHM}
    if frame["ring"]:
        outer, half, stamp = ring_for_hfr(frame["hfr"])
        frame["ring_outer_radius"] = outer
        for star in stars:
            place(light, star["flux"] * stamp, int(round(star["x"])), int(round(star["y"])))
    else:
        half = int(math.ceil(6 * fwhm)) + 2
        for star in stars:
            x0, y0 = int(round(star["x"])), int(round(star["y"]))
            stamp = moffat_stamp(fwhm, star["flux"], star["x"] - x0, star["y"] - y0, half)
            place(light, stamp, x0, y0)
    for galaxy in galaxies:
        half = int(math.ceil(8 * galaxy["re"]))
        place(light, galaxy["flux"] * sersic_stamp(galaxy, half), int(round(galaxy["x"])),
              int(round(galaxy["y"])))
    gain, read_noise = 1.0, 5.0
    electrons = rng.poisson((sky + light) * gain).astype(float)
    image = electrons / gain + rng.normal(0, read_noise, size=(height, width))
    # A camera that clips below its range, as a DSLR's does; its hot pixels lie above the clip.
    if clip is not None:
        image = np.minimum(np.round(image), clip)
    # Hot pixels: single pixels; cosmic rays: two or three lit pixels side by side.
    for _ in range(25):
        image[rng.integers(0, height), rng.integers(0, width)] += rng.uniform(5e3, 4e4)
    for _ in range(12):
        y, x = rng.integers(1, height - 3), rng.integers(1, width - 3)
        for k in range(int(rng.integers(2, 4))):
            image[y + (k if rng.random() < 0.5 else 0), x + k] += rng.uniform(3e3, 2e4)
    if bitpix == 16:
        return np.clip(np.round(image), 0, 65535).astype(np.uint16), frame
    if bitpix == -32:
        return np.minimum(image, 65535.0).astype(np.float32), frame
    raise ValueError("bitpix must be 16 or -32")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("outdir")
    parser.add_argument("--frames", type=int, default=15)
    parser.add_argument("--size", default="800x600")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--bitpix", type=int, default=16)
    parser.add_argument("--spacing", type=float, default=75.0)
    parser.add_argument("--best", type=float, default=10037.0)
    parser.add_argument("--step", type=float, default=100.0)
    parser.add_argument("--seeing", type=float, default=SEEING_FWHM,
                        help="the hyperbola's minimum FWHM, in pixels")
    parser.add_argument("--brightness", type=float, default=1.0,
                        help="a factor on every star's flux, the saturated ones' too")
    parser.add_argument("--galaxies", type=int, default=0,
                        help="Sersic galaxies between the stars, the same in every frame")
    parser.add_argument("--clip", type=float, default=None,
                        help="the value the camera clips at, below the hot pixels")
    args = parser.parse_args()
    width, height = (int(v) for v in args.size.split("x"))
    rng = np.random.default_rng(args.seed)
    os.makedirs(args.outdir, exist_ok=True)

    # The hyperbola: the seeing at best focus, about 25 pixels at the ends of the run.
    a, b, c = args.seeing, 90.0 * args.seeing / SEEING_FWHM, args.best
    first = round(c / args.step) * args.step - (args.frames // 2) * args.step
    stars = star_field(rng, width, height, args.spacing)
    for star in stars:
        star["flux"] *= args.brightness
    galaxies = galaxy_field(rng, width, height, args.galaxies, stars, args.spacing)
    truth = {"best_focus": c, "step": args.step, "a": a, "b": b, "beta": BETA, "frames": []}
    for i in range(args.frames):
        position = first + i * args.step
        pixels, frame = render(rng, width, height, stars, hyperbola(position, a, b, c),
                               args.bitpix, galaxies, args.clip)
        name = "frame_%02d.fits" % i
        header = fits.Header()
        header["FOCUSPOS"] = position
        header["FOCUSTEM"] = round(12.5 - 0.1 * i, 2)
        header["EXPTIME"] = 2.0
        header["FILTER"] = "L"
        header["DATE-OBS"] = "2024-03-01T21:%02d:00" % i
        fits.PrimaryHDU(pixels, header=header).writeto(
            os.path.join(args.outdir, name), overwrite=True)
        frame.update({"file": name, "position": position})
        truth["frames"].append(frame)
    truth["stars"] = stars
    truth["galaxies"] = galaxies
    truth["clip"] = args.clip
    with open(os.path.join(args.outdir, "truth.json"), "w") as out:
        json.dump(truth, out, indent=1)


if __name__ == "__main__":
    main()
