// The program: with no arguments it opens the main window, otherwise it runs
// one command of the command line.

#include <signal.h>

#include <iostream>

#include "app/cli/commands.h"
#include "tree/cleanup_signals.h"

#ifdef VIMBLE_HAVE_GUI
#include <optional>

#include "app/cli/sample_library.h"
#include "app/render/render_command.h"
#include "tree/error.h"
#include "ui/file_page/sample_source.h"
#include "ui/platform/app_entry.h"

namespace {

// The window's view of the sample library; a program installed without its
// samples simply offers none.
class ProgramSamples : public vimble::ui::SampleSource {
  public:
    ProgramSamples() {
        try {
            library_.emplace(vimble::cli::SampleLibrary::forProgram(vimble::cli::runningProgram()));
        } catch (const vimble::Error&) {
            // No samples folder beside the program: the list stays empty.
        }
    }
    std::vector<std::string> names() const override {
        return library_ ? library_->names() : std::vector<std::string>{};
    }
    std::string description(const std::string& name) const override {
        if (library_)
            for (const vimble::cli::SampleInfo& info : library_->list())
                if (info.name == name)
                    return info.description;
        return {};
    }
    vimble::ui::SampleTree load(const std::string& name) const override {
        if (!library_)
            throw vimble::Error("No samples were installed with the program");
        vimble::cli::LoadedTree tree = library_->load(name);
        return {std::move(tree.levels), tree.shapes, std::move(tree.warning), tree.seed};
    }

  private:
    std::optional<vimble::cli::SampleLibrary> library_;
};

}  // namespace
#endif

int main(int argc, char** argv) {
    // Stopped by Ctrl-C, a kill, a closed terminal or a pipe's reader that
    // went away, the program removes the temporaries it is writing before
    // it ends; the window's as well.
    vimble::removeTemporariesOnSignals();
#ifdef VIMBLE_HAVE_GUI
    if (argc == 1) {
        // A plant into a pipe whose reader went away fails like any other
        // write, with a message: the window, and the user's work in it, stay.
        ::signal(SIGPIPE, SIG_IGN);
        const ProgramSamples samples;
        return vimble::ui::runMainWindow(argc, argv, samples);
    }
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
