#pragma once
// Help context numbers on windows, controls and menus. F1 shows the topic of
// the focused control, or of its nearest parent that has one.

class QObject;

namespace vimble::ui {

// Context numbers of the help topics.
inline constexpr int kHelpContents = 0;
inline constexpr int kHelpMainWindow = 1;
inline constexpr int kHelpClose = 2;
inline constexpr int kHelpLevelList = 6;
inline constexpr int kHelpDiameter = 7;
inline constexpr int kHelpLength = 8;
inline constexpr int kHelpAngle = 9;
inline constexpr int kHelpDirection = 10;
inline constexpr int kHelpChildren = 11;
inline constexpr int kHelpLeaf = 12;
inline constexpr int kHelpLeafMore = 13;
inline constexpr int kHelpProfileEditor = 14;
inline constexpr int kHelpView = 15;
inline constexpr int kHelpFile = 16;

// Gives a control its context; 0 means "ask the parent".
void setHelpContext(QObject* object, int context);
// The object's own context, 0 when it has none.
int ownHelpContext(const QObject* object);
// The first non-zero context from the object up through its parents, or 0.
int helpContextFor(const QObject* object);

}  // namespace vimble::ui
