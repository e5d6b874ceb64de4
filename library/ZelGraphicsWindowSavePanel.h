// ZelGraphicsWindowSavePanel: the "Save Movie" panel of a graphics window's recording command, and moving the
// recorded movie to the place chosen there.
//
// The panel is zenity's file chooser, run as a child process; the environment variable ZEL_SAVE_MOVIE_PATH, when
// set, stands in for it (tests): its value is the chosen path, and an empty value is a cancelled panel. Asking,
// moving and any alert run on a thread of the global queue, so the main thread never waits for the user or for the
// copy of a large movie.
// Outcomes: a chosen path gets the movie (replacing a file that is there); a cancelled panel keeps the movie in the
// temporary folder; a panel that cannot be shown (zenity missing, or no display) saves the movie in the user's Videos folder,
// or home folder, under a name that replaces nothing, and logs where; a move that fails leaves the movie where it
// is and says where (logged, and shown in an alert when zenity can show one). A failed replacement of an existing
// file asks again.
// Threads: any.
#pragma once

#include <string>

/// How the panel was answered.
enum class ZelSavePanelAnswer { Chosen, Cancelled, Unavailable };

/// How a move ended.
enum class ZelMovieMoveResult { Moved, FailedReplacing, Failed };

/// Asks, without waiting, where the movie at `moviePath` goes, proposing `proposedName`, and acts on the answer.
/// An empty path does nothing.
void ZelSavePanel_saveMovie(const std::string &moviePath, const std::string &proposedName);

/// Moves the movie (renaming, or copying across file systems), replacing a file at `to`. On failure `error` says
/// why; FailedReplacing when a file was already at `to`.
ZelMovieMoveResult ZelSavePanel_moveMovie(const std::string &from, const std::string &to, std::string *error);

/// Moves the movie into the Videos folder that the user's XDG user-dirs.dirs names, or else the home folder, as
/// `proposedName` (its ".mov" extension kept or added), or with " 2", " 3"... before the extension when that name is
/// taken; never over an existing file. The path it was saved at, or "" with the reason in `error`.
std::string ZelSavePanel_saveInVideosFolder(const std::string &moviePath, const std::string &proposedName,
                                            std::string *error);

/// Saves the movie where a panel that can't be shown saves it (ZelSavePanel_saveInVideosFolder), without asking and
/// before it returns, and logs where; a failure is logged and leaves the movie where it is. For a program that is
/// ending and can't show a panel any more.
void ZelSavePanel_saveMovieWithoutAsking(const std::string &moviePath, const std::string &proposedName);

/// The answer of one panel (zenity or the environment variable); `attempt` counts the panels of one save from 0.
ZelSavePanelAnswer ZelSavePanel_ask(const std::string &proposedName, int attempt, std::string *path);
