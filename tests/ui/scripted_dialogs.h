#pragma once
// Dialogs and help for window tests: answers are queued in advance, the
// messages and the dialogs that were opened are recorded. A dialog opened
// with no answer queued fails the test and is cancelled.

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "ui/help/help_system.h"
#include "ui/platform/dialogs.h"

namespace vimble::ui::testing {

struct Message {
    enum Kind { kWarning, kError } kind;
    std::string text;
};

class ScriptedDialogs : public Dialogs {
  public:
    void warning(const QString& text) override {
        messages.push_back({Message::kWarning, text.toStdString()});
    }
    void error(const QString& text) override {
        messages.push_back({Message::kError, text.toStdString()});
    }
    // Each queued answer is the text typed, or nothing for Cancel.
    QString inputBox(const QString& caption, const QString& prompt,
                     const QString& default_text) override {
        input_boxes.push_back(
            {caption.toStdString(), prompt.toStdString(), default_text.toStdString()});
        const std::optional<QString> answer = next(input_answers, "input box");
        return answer ? *answer : default_text;
    }
    std::optional<FileAnswer> openFile(const FileDialogSettings& dialog) override {
        open_dialogs.push_back(dialog);
        return next(open_answers, "open dialog");
    }
    std::optional<FileAnswer> saveFile(const FileDialogSettings& dialog) override {
        save_dialogs.push_back(dialog);
        return next(save_answers, "save dialog");
    }
    // A question with no answer queued is answered Discard, which is what
    // the window did before it asked: tests of other commands need not
    // script it. Every question is recorded.
    SaveAnswer question(const QString& text) override {
        questions.push_back(text.toStdString());
        if (question_answers.empty())
            return SaveAnswer::kDiscard;
        const SaveAnswer answer = question_answers.front();
        question_answers.pop_front();
        return answer;
    }
    // Each queued answer is the index picked, or nothing for Cancel; the
    // names, descriptions and picture it was offered are kept with the
    // choice.
    std::optional<int> chooseSample(const QString& caption, const QStringList& names,
                                    const QStringList& descriptions,
                                    const SamplePicture& picture) override {
        choices.push_back({caption.toStdString(), names, descriptions, picture});
        return next(choose_answers, "choice");
    }
    // Unless one is queued, yes: most tests do not care.
    bool confirm(const QString& caption, const QString& text) override {
        confirmations.push_back(caption.toStdString() + ": " + text.toStdString());
        if (confirm_answers.empty())
            return true;
        const bool answer = confirm_answers.front();
        confirm_answers.pop_front();
        return answer;
    }

    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const Message& m : messages)
            out.push_back(m.text);
        return out;
    }

    struct InputBoxCall {
        std::string caption, prompt, default_text;
    };

    std::deque<std::optional<QString>> input_answers;
    std::deque<std::optional<FileAnswer>> open_answers;
    std::deque<std::optional<FileAnswer>> save_answers;
    std::deque<SaveAnswer> question_answers;
    std::deque<std::optional<int>> choose_answers;
    std::deque<bool> confirm_answers;

    std::vector<Message> messages;
    std::vector<InputBoxCall> input_boxes;
    std::vector<FileDialogSettings> open_dialogs;
    std::vector<FileDialogSettings> save_dialogs;
    std::vector<std::string> questions;
    struct Choice {
        std::string caption;
        QStringList items;
        QStringList descriptions{};  // the Samples dialog's only
        SamplePicture picture{};
    };
    std::vector<Choice> choices;
    std::vector<std::string> confirmations;

  private:
    // The next queued answer; with none queued the test fails and the
    // dialog counts as cancelled.
    template <class T>
    static std::optional<T> next(std::deque<std::optional<T>>& answers, const char* what) {
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected " << what;
            return std::nullopt;
        }
        // Pop after the return value is made (a local copy trips a false
        // "may be used uninitialized" in GCC 12's optimiser).
        struct PopFront {
            std::deque<std::optional<T>>& queue;
            ~PopFront() { queue.pop_front(); }
        } pop{answers};
        return answers.front();
    }
};

class RecordingHelp : public HelpSystem {
  public:
    void showContext(int context) override { shown.push_back(context); }
    std::vector<int> shown;
};

}  // namespace vimble::ui::testing
