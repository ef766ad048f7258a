#pragma once
// The texts the window's rooms and the editors share: the caption, the name
// of a description that belongs to no file, and the messages of commands
// that find nothing to work on.

namespace vimble::ui {

inline constexpr const char* kMainCaption = "Vimble ..";
inline constexpr const char* kNoName = "(noname)";
inline constexpr const char* kTryWithAdd = "Try with Add button.";
inline constexpr const char* kNoTreeGrown =
    "No tree grown. Try with grow button on properties page.";
inline constexpr const char* kInvalidNumber =
    "Invalid number was entered. Old value will be preserved.";

}  // namespace vimble::ui
