#pragma once

// Command identifiers. They keep the numbers the commands have always had, so
// that the menu tables, the tests and anyone reading an old log of the program
// speak of the same command.
enum CommandId : int {
    ID_AGENT_ADD = 32771,
    ID_AGENT_REMOVE = 32772,
    ID_TOGGLE_SOUND = 32775,
    ID_PARAMETERS_SYNTHESISE = 32776,
    ID_PARAMETERS_AGENT = 32777,
    ID_PARAMETERS_SIMULATION = 32778,
    ID_GAMES_SINGLE = 32779,
    ID_GAMES_MULTIPLE = 32780,
    ID_PARAMETERS_DISTANCE = 32781,
    ID_GAMES_CONTINUOUS = 32782,
    ID_LOG_GAMES = 32783,
    ID_LOG_AGENTS = 32785,
    ID_PARAMETERS_STATISTICS = 32786,
    ID_VIEW_ADD = 32787,
    // Commands the program gained later.
    ID_FILE_EXPORT = 32800,
    ID_VIEW_ACTUAL_SIZE = 32801,
    ID_VIEW_HISTORY = 32802,
    ID_VIEW_VOWEL_SYSTEM = 32803,
    ID_WINDOW_CLOSE = 32804,
    ID_WINDOW_NEXT = 32805,
    ID_FILE_EXPORT_FILM = 32806,
    ID_HELP_GUIDE = 32807,

    ID_FILE_NEW = 57600,
    ID_FILE_OPEN = 57601,
    ID_FILE_CLOSE = 57602,
    ID_FILE_SAVE = 57603,
    ID_FILE_SAVE_AS = 57604,
    ID_FILE_PRINT_SETUP = 57606,
    ID_FILE_PRINT = 57607,
    ID_FILE_PRINT_PREVIEW = 57609,
    ID_FILE_MRU_FILE1 = 57616, // 57616 to 57619: the four recent files
    ID_EDIT_COPY = 57634,
    ID_EDIT_CUT = 57635,
    ID_EDIT_PASTE = 57637,
    ID_EDIT_UNDO = 57643,
    ID_WINDOW_NEW = 57648,
    ID_WINDOW_ARRANGE = 57649,
    ID_WINDOW_CASCADE = 57650,
    ID_WINDOW_TILE_HORZ = 57651,
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,
    ID_VIEW_TOOLBAR = 59392,
    ID_VIEW_STATUS_BAR = 59393,
};

constexpr int recentFileCount = 4;

// The application title: the main window's title, the title of the program's
// own message boxes, and the name its settings are kept under.
inline constexpr const char* applicationTitle = "Nolva";
