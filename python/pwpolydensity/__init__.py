"""pwpolydensity: piecewise polynomial density estimates from Python.

    import pwpolydensity
    f, xi = pwpolydensity.density(x)                  # raw data, its own units
    model = pwpolydensity.fit(x)                      # the same estimate as an object
    model.pdf(2.5), model.cdf([1, 2]), model.ppf(0.99), model.rvs(10, random_state=1)
    out = pwpolydensity.compute_density(u, 512, 3.1, len(u))   # the C call

density() maps any real sample onto [0, 1] and back as the Octave function
pwPolyDensityFit does, with the same bits; fit() maps it the same way and
returns a FittedDensity whose every value comes from the C library's model
(pwpolydensity_model.h), so that the package, the Octave function and the
command-line tool agree bit for bit; compute_density() is the C
library's computeDensity on data as given. The package carries its own copy
of the library (libpwpolydensity), built with the project's arithmetic flags.
"""
__version__ = "0.1.0"

from ._frontend import PwPolyDensityWarning, density
from ._library import compute_density
from ._model import FittedDensity, Piece, Pieces, fit

__all__ = ["density", "fit", "FittedDensity", "Piece", "Pieces", "compute_density",
           "PwPolyDensityWarning", "__version__"]
