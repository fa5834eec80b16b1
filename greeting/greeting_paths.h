// greeting_paths: where a program finds the greeting's shared files, installed
// or straight from the build it was made in.
//
// Installed (a package puts the executables in <prefix>/bin):
//   <prefix>/share/wobix/data/        the built-in greeting's data folder
//   <prefix>/share/wobix/wobix.html   the greeting page (make-greeting --web)
//   <prefix>/share/wobix/maker.html   the maker page
// A program counts as installed when <folder of its executable>/../share/wobix
// is a folder. Otherwise, when the source tree it was built from is still
// there, it uses that tree's data/ and the pages make web builds in
// build-web/; otherwise it has none of them. It never searches for a tree.
// make-greeting writes ./data (in the current folder) without --out unless it
// runs from its build tree, where it keeps writing the tree's data/.
//
// Call GreetingPlacesOf(RunningExecutable()); no state, any thread.
#pragma once

#include <string>

struct GreetingPlaces {
    bool installed;          // found <prefix>/share/wobix
    bool sourceTree;         // not installed, and the source tree is there
    std::string dataFolder;  // the built-in greeting's data folder; empty: none
    std::string webPage;     // the greeting page; empty: none
    std::string makerPage;   // the maker page; empty: none
    std::string defaultOut;  // make-greeting's data folder without --out
};

// The places for an executable at this path (absolute or relative to the
// current folder).
GreetingPlaces GreetingPlacesOf(const std::string& executablePath);
// The same for a program built from sourceTree with its pages in webFolder
// (either may be empty: no such tree).
GreetingPlaces GreetingPlacesFrom(const std::string& executablePath, const std::string& sourceTree,
                                  const std::string& webFolder);
// The running program's own executable (/proc/self/exe), or "" when unknown.
std::string RunningExecutable();
