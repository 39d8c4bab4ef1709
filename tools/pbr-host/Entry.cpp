// The pbr-host executable.
#include "Commands.h"

int main(int argc, char** argv) { return pbrhost::runCommandLine(argc, argv); }
