#pragma once

#include <QKeySequence>
#include <QString>

#include <map>
#include <span>
#include <vector>

class QAction;
class QMenu;
class QWidget;

// Every command of the program once: its menu text, its status-bar prompt,
// its shortcut and toolbar tip; and the menus and the toolbar as lists of
// command identifiers (see Resource.h). The main window makes its actions
// and menus from these tables and routes the actions itself.

struct CommandInfo {
    int id;
    const char* text;
    const char* prompt;        // null: the command has no prompt
    const char* toolTip;       // null: not on the toolbar
    QKeyCombination shortcut;  // none when empty
};

// In a menu or toolbar list: a separator, or the recent-file entries.
inline constexpr int separator = 0;
inline constexpr int recentFileBlock = -1;
// The numbered list of open document windows, at the end of its menu.
inline constexpr int windowListBlock = -2;
// The property that marks a menu ending in the window list.
inline constexpr const char* windowListProperty = "nolvaWindowList";

struct MenuInfo {
    const char* title;
    std::vector<int> items;
};

std::span<const CommandInfo> commandTable();
// The menu of the document windows, shown while one of them is open.
const std::vector<MenuInfo>& documentMenuTable();
// The main window's own menu, shown while no document window is open. Its
// About item has a text of its own.
const std::vector<MenuInfo>& mainMenuTable();
const std::vector<int>& toolBarCommands();

// A command's action, child of the owner, carrying its identifier as data.
QAction* makeCommandAction(QWidget* owner, int id, const QString& text, const QString& prompt);

// One action per command of the table, with its shortcut and toolbar
// picture; the mark and enabled state the commands start with.
std::map<int, QAction*> createCommandActions(QWidget* owner);

// What a menu list names, beyond the table's own actions.
struct MenuExtras {
    std::vector<QAction*> recentFileEntries;  // stand for recentFileBlock
    QAction* about = nullptr;                 // stands for ID_APP_ABOUT, when set
};

// The menus of one menu table, children of the owner.
std::vector<QMenu*> buildMenus(QWidget* owner, const std::vector<MenuInfo>& table,
                               const std::map<int, QAction*>& actions, const MenuExtras& extras);
