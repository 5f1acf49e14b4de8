/*
 * Hands the arguments to vt::runner::run and exits with its result.
 */
#include "runner.h"

int main(int argc, char** argv) { return vt::runner::run(argc, argv); }
