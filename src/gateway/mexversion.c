/* mexversion: the version query the host may make of the module. */

const char *mexVersion(void);

static const char *version = "MATLAB R14 native";

const char *mexVersion(void) { return version; }
