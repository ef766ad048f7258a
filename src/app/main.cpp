// The program: with no arguments it opens the main window, otherwise it runs
// one command of the command line.

#include <iostream>

#include "app/cli/commands.h"

#ifdef VIMBLE_HAVE_GUI
#include "app/render/render_command.h"
#include "ui/app_entry.h"
#endif

int main(int argc, char** argv) {
#ifdef VIMBLE_HAVE_GUI
    if (argc == 1)
        return vimble::ui::runMainWindow(argc, argv);
#endif
    vimble::cli::Args args(argv + 1, argv + argc);
#ifdef VIMBLE_HAVE_GUI
    const vimble::cli::Command render{&vimble::cli::kRenderCommand, vimble::render::cmdRender};
#else
    const vimble::cli::Command render{&vimble::cli::kRenderCommand,
                                      vimble::cli::cmdRenderUnavailable};
#endif
    return vimble::cli::runCli(args, std::cout, std::cerr, {&render, 1});
}
