/*
 * Turns a fixed list of commands into Qt actions, and lists of command numbers into menus.
 * createCommandActions makes one action per row and returns them keyed by number; buildMenus needs
 * that map, so it runs second. Menus built from the same map share their actions, so an enabled or
 * checked state set once shows in all of them. The menu and toolbar lists hold only numbers: zero
 * and negative ones mark separators and special blocks, and any other number in a menu needs a row
 * in the command list unless the caller supplies its action.
 */
#include "app/CommandTable.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

#include "app/Icons.h"
#include "app/Resource.h"

namespace {

// The menu texts carry their shortcuts after the tab, so Qt does not add them
// a second time.
const CommandInfo commands[] = {
    {ID_FILE_NEW, "&New\tCtrl+N", "Create a new document", "New", Qt::CTRL | Qt::Key_N},
    {ID_FILE_OPEN, "&Open...\tCtrl+O", "Open an existing document", "Open", Qt::CTRL | Qt::Key_O},
    {ID_FILE_CLOSE, "&Close", "Close the active document", nullptr, {}},
    {ID_FILE_SAVE, "&Save\tCtrl+S", "Save the active document", "Save", Qt::CTRL | Qt::Key_S},
    {ID_FILE_SAVE_AS, "Save &As...", "Save the active document with a new name", nullptr, {}},
    {ID_LOG_GAMES, "Log &Games", "Log scores, number of phonemes and number of agents", nullptr, {}},
    {ID_LOG_AGENTS, "&Log Agents", "Write phonemes of agents to textfile", nullptr, {}},
    {ID_FILE_EXPORT, "&Export...", "Save the active plot as a picture, or the history or vowel system as a table", nullptr, {}},
    {ID_FILE_EXPORT_FILM, "Export &Film...", "Play games and save the vowels over them as a film (MP4 or animated GIF)", nullptr, {}},
    {ID_FILE_PRINT, "&Print...\tCtrl+P", "Print the active document", "Print", Qt::CTRL | Qt::Key_P},
    {ID_FILE_PRINT_PREVIEW, "Print Pre&view", "Display full pages", nullptr, {}},
    {ID_FILE_PRINT_SETUP, "P&rint Setup...", "Change the printer and printing options", nullptr, {}},
    {ID_APP_EXIT, "E&xit\tCtrl+Q", "Quit the application; prompts to save documents", nullptr, Qt::CTRL | Qt::Key_Q},
    {ID_EDIT_UNDO, "&Undo\tCtrl+Z", "Undo the last action", nullptr, {}},
    {ID_EDIT_CUT, "Cu&t\tCtrl+X", "Cut the selection and put it on the Clipboard", "Cut", {}},
    {ID_EDIT_COPY, "&Copy\tCtrl+C", "Copy the selection and put it on the Clipboard", "Copy", {}},
    {ID_EDIT_PASTE, "&Paste\tCtrl+V", "Insert Clipboard contents", "Paste", {}},
    {ID_VIEW_TOOLBAR, "&Toolbar", "Show or hide the toolbar", nullptr, {}},
    {ID_VIEW_STATUS_BAR, "&Status Bar", "Show or hide the status bar", nullptr, {}},
    {ID_VIEW_ADD, "&Add", "Add a new view on the agents.", nullptr, {}},
    {ID_VIEW_ACTUAL_SIZE, "Actual Si&ze", "Draw the plots in their true size instead of filling their panes", nullptr, {}},
    {ID_VIEW_HISTORY, "&History", "Follow average success, vowels, agents and the vowel system over the games", nullptr, {}},
    {ID_VIEW_VOWEL_SYSTEM, "&Vowel System", "Show the categories the population's vowels fall into", nullptr, {}},
    {ID_WINDOW_NEW, "&New Window", nullptr, nullptr, {}},
    {ID_WINDOW_CASCADE, "&Cascade", nullptr, nullptr, {}},
    {ID_WINDOW_TILE_HORZ, "&Tile", nullptr, nullptr, {}},
    {ID_WINDOW_ARRANGE, "&Arrange Icons", nullptr, nullptr, {}},
    {ID_WINDOW_NEXT, "Ne&xt Window\tCtrl+F6", "Activate the next document window", nullptr, Qt::CTRL | Qt::Key_F6},
    {ID_WINDOW_CLOSE, "C&lose Window\tCtrl+F4", "Close the active document window", nullptr, Qt::CTRL | Qt::Key_F4},
    {ID_GAMES_SINGLE, "&Single\tF5", "Execute a single game", nullptr, Qt::Key_F5},
    {ID_GAMES_MULTIPLE, "&Multiple\tF6", "Executes a number of games", nullptr, Qt::Key_F6},
    {ID_GAMES_CONTINUOUS, "&Continuous\tF7", "Play games continuously.", nullptr, Qt::Key_F7},
    {ID_AGENT_ADD, "&Add", "Add a random agent.", nullptr, {}},
    {ID_AGENT_REMOVE, "&Remove...", "Removes a selected agent.", nullptr, {}},
    {ID_PARAMETERS_SYNTHESISE, "S&ynthesise...", "Change synthesiser parameters", nullptr, {}},
    {ID_PARAMETERS_AGENT, "&Agent...", "Change agent parameters.", nullptr, {}},
    {ID_PARAMETERS_SIMULATION, "S&imulation...", "Change simulation parameters", nullptr, {}},
    {ID_PARAMETERS_STATISTICS, "&Statistics", "Gives information on game statistics.", nullptr, {}},
    {ID_PARAMETERS_DISTANCE, "&Distance", "Change distance parameters", nullptr, {}},
    {ID_TOGGLE_SOUND, "&Toggle", "Toggle sound.", nullptr, {}},
    {ID_HELP_GUIDE, "&User Guide\tF1", "How to use Nolva: the window, the runner, experiments", nullptr, Qt::Key_F1},
    {ID_APP_ABOUT, "&About Nolva...", "Display program information, version number and copyright",
     "About", {}},
};

}  // namespace

// The span looks straight at the constant array and copies nothing, so it stays valid for the
// whole run of the program.
std::span<const CommandInfo> commandTable()
{
    return commands;
}

// Built on the first call and kept until the program ends, so callers may hold on to the
// reference. The order of the entries is the order on screen. windowListBlock comes last in its
// menu because the window list is added later, behind the fixed items.
const std::vector<MenuInfo>& documentMenuTable()
{
    static const std::vector<MenuInfo> table = {
        {"&File",
         {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, ID_FILE_SAVE_AS, separator, ID_LOG_GAMES,
          ID_LOG_AGENTS, ID_FILE_EXPORT, ID_FILE_EXPORT_FILM, separator, ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW,
          ID_FILE_PRINT_SETUP, separator, recentFileBlock, separator, ID_APP_EXIT}},
        {"&View",
         {ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, ID_VIEW_ADD, separator, ID_VIEW_ACTUAL_SIZE,
          ID_VIEW_HISTORY, ID_VIEW_VOWEL_SYSTEM}},
        {"&Window",
         {ID_WINDOW_NEW, ID_WINDOW_CASCADE, ID_WINDOW_TILE_HORZ, ID_WINDOW_ARRANGE, separator,
          ID_WINDOW_NEXT, ID_WINDOW_CLOSE, windowListBlock}},
        {"&Games", {ID_GAMES_SINGLE, ID_GAMES_MULTIPLE, ID_GAMES_CONTINUOUS}},
        {"&Agent", {ID_AGENT_ADD, ID_AGENT_REMOVE}},
        {"&Parameters",
         {ID_PARAMETERS_SYNTHESISE, ID_PARAMETERS_AGENT, ID_PARAMETERS_SIMULATION,
          ID_PARAMETERS_STATISTICS, ID_PARAMETERS_DISTANCE}},
        {"Sound", {ID_TOGGLE_SOUND}},
        {"&Help", {ID_HELP_GUIDE, separator, ID_APP_ABOUT}},
    };
    return table;
}

// Shares its command numbers with the document menus, so both can be built from one action map.
// Commands that work on a document's agents or games are absent here.
const std::vector<MenuInfo>& mainMenuTable()
{
    static const std::vector<MenuInfo> table = {
        {"&File",
         {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_CLOSE, ID_FILE_SAVE, ID_FILE_SAVE_AS, separator,
          ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW, ID_FILE_PRINT_SETUP, separator, recentFileBlock,
          separator, ID_APP_EXIT}},
        {"&Edit", {ID_EDIT_UNDO, separator, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE}},
        {"&View", {ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR}},
        {"&Window", {ID_WINDOW_NEW, ID_WINDOW_CASCADE, ID_WINDOW_TILE_HORZ, ID_WINDOW_ARRANGE}},
        {"&Help", {ID_HELP_GUIDE, separator, ID_APP_ABOUT}},
    };
    return table;
}

// Each command listed here has a toolTip in its row, and that is what makes createCommandActions
// give it a picture. A button added here without one would get no icon from that function.
const std::vector<int>& toolBarCommands()
{
    static const std::vector<int> buttons = {ID_FILE_NEW,   ID_FILE_OPEN, ID_FILE_SAVE,
                                             separator,     ID_EDIT_CUT,  ID_EDIT_COPY,
                                             ID_EDIT_PASTE, separator,    ID_FILE_PRINT,
                                             separator,     ID_APP_ABOUT};
    return buttons;
}

// The owner deletes the action through Qt's parent-child rule; the caller only borrows the
// pointer. The text may hold a tab, and a Qt menu shows what follows it in the shortcut column.
QAction* makeCommandAction(QWidget* owner, int id, const QString& text, const QString& prompt)
{
    auto* a = new QAction(text, owner);
    if (!prompt.isEmpty())
        a->setStatusTip(prompt);
    // Lets one handler serve many actions: it reads the number back with data() to learn which
    // command was chosen.
    a->setData(id);
    return a;
}

// Goes through the rows first and adjusts single actions afterwards, because the later steps look
// actions up in the finished map. They use operator[], which would insert a null pointer for a
// number without a row and crash on the call that follows, so a command removed from the list must
// also leave these loops.
std::map<int, QAction*> createCommandActions(QWidget* owner)
{
    std::map<int, QAction*> actions;
    for (const CommandInfo& c : commands) {
        QAction* a = makeCommandAction(owner, c.id, QString::fromUtf8(c.text),
                                       c.prompt ? QString::fromUtf8(c.prompt) : QString());
        // An empty {} in the row compares equal to a default QKeyCombination and binds no key.
        // Undo, Cut, Copy and Paste are such rows: their texts show Ctrl+Z and the like, but those
        // keys are not taken here.
        if (c.shortcut != QKeyCombination()) {
            a->setShortcut(QKeySequence(c.shortcut));
            // Also on the window itself, so they work whichever menu is shown.
            owner->addAction(a);
        }
        // A toolTip marks a toolbar command, so only these rows load an icon. For the others Qt
        // derives the tip from the menu text.
        if (c.toolTip) {
            a->setToolTip(QString::fromUtf8(c.toolTip));
            a->setIcon(commandIcon(c.id));
            // The pictures belong to the toolbar; the menus show only text.
            a->setIconVisibleInMenu(false);
        }
        // Numbers must be unique in the list: a second row with the same number would replace the
        // first action in the map, while the first lived on under the owner.
        actions[c.id] = a;
    }

    // Nothing in the program can be undone, cut, copied or pasted.
    for (int id : {ID_EDIT_UNDO, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE})
        actions[id]->setEnabled(false);

    // Qt flips the mark of a checkable action before it emits triggered, so a handler sees the new
    // state. All of these start unmarked, since nothing here checks them.
    for (int id : {ID_LOG_GAMES, ID_TOGGLE_SOUND, ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR,
                   ID_VIEW_ACTUAL_SIZE, ID_GAMES_CONTINUOUS})
        actions[id]->setCheckable(true);
    // The shortcuts users know from other programs' document windows.
    actions[ID_WINDOW_NEXT]->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_F6), QKeySequence(Qt::CTRL | Qt::Key_Tab)});
    // setShortcuts replaces the whole list, so the key from the row is repeated beside the extra
    // one. The action is already on the owner because its row has a shortcut, so the second key
    // works there too.
    actions[ID_WINDOW_CLOSE]->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_F4), QKeySequence(Qt::CTRL | Qt::Key_W)});
    return actions;
}

// Returns one menu per table entry, in table order, for the caller to place. The menus belong to
// the owner; the actions are only referenced, so the same map can serve several calls.
std::vector<QMenu*> buildMenus(QWidget* owner, const std::vector<MenuInfo>& table,
                               const std::map<int, QAction*>& actions, const MenuExtras& extras)
{
    std::vector<QMenu*> menus;
    for (const MenuInfo& m : table) {
        auto* menu = new QMenu(QString::fromUtf8(m.title), owner);
        for (int id : m.items) {
            // The special numbers are tested before the map is consulted, as they have no action
            // in it. A real command must therefore never be numbered 0, -1 or -2.
            if (id == separator) {
                menu->addSeparator();
            } else if (id == recentFileBlock) {
                // With no recent files this adds nothing and leaves two separators side by side,
                // which a QMenu by default draws as one.
                for (QAction* a : extras.recentFileEntries)
                    menu->addAction(a);
            } else if (id == windowListBlock) {
                // Filled by the window list as windows come and go.
                menu->setProperty(windowListProperty, true);
            } else if (id == ID_APP_ABOUT && extras.about) {
                // Lets one menu bar show its own About text while the other uses the action from
                // the map; when about is null the branch below handles the number.
                menu->addAction(extras.about);
            } else {
                // at() throws std::out_of_range for a number without an action, so a wrong table
                // entry shows up at once instead of putting a null action in the menu.
                menu->addAction(actions.at(id));
            }
        }
        menus.push_back(menu);
    }
    return menus;
}
