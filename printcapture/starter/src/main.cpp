// bxstart: the per-user print job starter (see bxstart/starter.h).
//   bxstart         run the mailslot loop
//   bxstart stop    end the user's running instance
#include "bxstart/starter.h"

int main(int argc, char** argv) { return bxstart::runProgram(argc, argv); }
