#pragma once
// The help texts, one topic per context number. Bodies are small HTML
// fragments; links of the form "topic:N" lead to other topics.

#include <span>

namespace vimble::ui {

struct HelpTopic {
    int context;
    const char* title;
    const char* body;
};

std::span<const HelpTopic> helpTopics();
// The topic of a context number, or nullptr when there is none.
const HelpTopic* findHelpTopic(int context);

}  // namespace vimble::ui
