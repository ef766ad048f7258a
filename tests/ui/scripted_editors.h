#pragma once
// The two modal editors for window tests: each records what it was opened
// with and gives back the answers queued in advance. An editor opened with no
// answer queued fails the test.

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <vector>

#include "ui/editors/editors.h"

namespace vimble::ui::testing {

class ScriptedProfileEditor : public ProfileEditing {
  public:
    struct Call {
        ProfileCaptions captions;
        ProfileValues values;
    };

    // Each answer is the profile the user leaves, or nothing for closing the
    // editor without a change.
    ProfileValues editProfile(const ProfileCaptions& captions,
                              const ProfileValues& values) override {
        calls.push_back({captions, values});
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected profile editor";
            return values;
        }
        const std::optional<ProfileValues> answer = answers.front();
        answers.pop_front();
        return answer ? *answer : values;
    }

    std::deque<std::optional<ProfileValues>> answers;
    std::vector<Call> calls;
};

class ScriptedLeafEditor : public LeafShapeEditing {
  public:
    // Each answer is the outline the user leaves, or nothing for an empty one.
    std::optional<TLeafShape> editLeafShape(const TLeafShape& user_leaf) override {
        given.push_back(user_leaf);
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected leaf shape editor";
            return std::nullopt;
        }
        const std::optional<TLeafShape> answer = answers.front();
        answers.pop_front();
        return answer;
    }

    std::deque<std::optional<TLeafShape>> answers;
    std::vector<TLeafShape> given;
};

}  // namespace vimble::ui::testing
