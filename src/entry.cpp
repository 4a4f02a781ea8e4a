// The process entry: hands the command line to the driver.
#include "main.h"

int main(int argc, char** argv) { return vorn::runMain(argc, argv); }
