#include "driver/hexweld.h"

int main(int argc, char** argv) { return hexweld::runHexweld(argc, argv); }
