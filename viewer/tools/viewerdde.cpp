// viewerdde TEXT: hands DDE execute commands ("[open(\"/path\")][print()]")
// to the running viewer. Exit status 0 when it carried them out, 1 when it
// refused them, 2 when no viewer runs.
#include <cstdio>

#include "viewer/commandline.h"
#include "viewer/ddeclient.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: viewerdde TEXT\n");
        return 2;
    }
    return viewer::sendDdeCommands(viewer::joinArguments(argc, argv));
}
