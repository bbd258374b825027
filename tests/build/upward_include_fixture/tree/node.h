// Fixture of the layer check: a tree header that reaches up into the fits.
#include "fit/fitted.h"
