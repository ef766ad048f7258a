// The program: with no arguments it opens the main window, otherwise it runs
// one command of the command line.

#include <iostream>

#include "app/cli/commands.h"

#ifdef VIMBLE_HAVE_GUI
#include "ui/app_entry.h"
#endif

int main(int argc, char** argv) {
#ifdef VIMBLE_HAVE_GUI
    if (argc == 1)
        return vimble::ui::runMainWindow(argc, argv);
#endif
    vimble::cli::Args args(argv + 1, argv + argc);
    return vimble::cli::runCli(args, std::cout, std::cerr);
}
