// The engine's identity and the words of the command table.
#pragma once

inline constexpr const char* EngineName = "Tolvaner";
inline constexpr const char* EngineVersion = "0.8 KW";
inline constexpr const char* EngineAuthor = "the Tolvaner developers";
inline constexpr const char* Banner = "Tolvaner, a UCI chess engine by the Tolvaner developers";

// Index = command code; 12 is the code of a line whose first word matches none of them.
inline constexpr int CommandCount = 13;
inline constexpr const char* commandTable[CommandCount] = {
    "none", "quit", "uci",   "ucinewgame", "isready", "position", "setoption",
    "go",   "stop", "perft", "ponderhit",  "test",    "unknow"};

inline constexpr const char* DefaultHashTableName = "DefaultHashTable";
