/*
 * Passes the arguments to RunCli, whose result becomes the exit status.
 */
#include "app/Cli.h"

int main(int argc, char** argv) {
    return mirewind::RunCli(argc, argv);
}
