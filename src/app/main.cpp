/*
 * Hands the command line to RunTomarel() and returns its exit code.
 */
#include "app/batch/cli.h"

int main(int argc, char** argv) { return tomarel::app::RunTomarel(argc, argv); }
