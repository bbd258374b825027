"""pwpolydensity: piecewise polynomial density estimates from Python.

    import pwpolydensity
    f, xi = pwpolydensity.density(x)                  # raw data, its own units
    out = pwpolydensity.compute_density(u, 512, 3.1, len(u))   # the C call

density() maps any real sample onto [0, 1] and back as the Octave function
pwPolyDensityFit does, with the same bits; compute_density() is the C
library's computeDensity on data as given. The package carries its own copy
of the library (libpwpolydensity), built with the project's arithmetic flags.
"""
__version__ = "0.1.0"

from ._frontend import PwPolyDensityWarning, density
from ._library import compute_density

__all__ = ["density", "compute_density", "PwPolyDensityWarning", "__version__"]
