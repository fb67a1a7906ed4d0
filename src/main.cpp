/*
 * Passes the arguments to runDriver and exits with the status it returns.
 */
#include "driver.h"

int main(int argc, char** argv) { return polytab::runDriver(argc, argv); }
