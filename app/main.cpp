/*
 * Passes the command line to runProgram and returns its result as the exit status.
 */
#include "app/Program.h"

int main(int argc, char** argv) {
    return zeruba::app::runProgram(argc, argv);
}
