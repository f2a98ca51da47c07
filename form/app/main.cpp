// bxform: the message form. Start-up decisions and the gateway binding come
// from the core; the window shows the message until it is sent or closed.
#include "formapp.h"

int main(int argc, char** argv) { return bxformui::runForm(argc, argv); }
