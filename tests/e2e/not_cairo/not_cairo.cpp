// A shared library named libcairo.so.2 that holds none of cairo's functions.
extern "C" int kalmira_not_cairo() { return 0; }
