#!/usr/bin/python3
"""What a user would write without vfocus-fit: numpy.loadtxt and scipy.optimize.curve_fit.

Usage: scipy_fit.py hyperbola|parabola RUN.csv   (prints best focus and its standard error)
"""
import sys

import numpy as np
from scipy.optimize import curve_fit


def hyperbola(x, a, b, c):
    return a * np.sqrt(1 + ((x - c) / b) ** 2)


def parabola(x, p0, p1, p2):
    return p0 + p1 * x + p2 * x * x


model, path = sys.argv[1], sys.argv[2]
x, y = np.loadtxt(path, delimiter=",", unpack=True)
if model == "hyperbola":
    p, covariance = curve_fit(hyperbola, x, y, p0=(y.min(), (x.max() - x.min()) / 4,
                                                   x[np.argmin(y)]))
    print(p[2], np.sqrt(covariance[2, 2]))
else:
    centre = x.mean()
    p, covariance = curve_fit(parabola, x - centre, y)
    gradient = np.array([0, -1 / (2 * p[2]), p[1] / (2 * p[2] ** 2)])
    print(centre - p[1] / (2 * p[2]), np.sqrt(gradient @ covariance @ gradient))
