// web_page: the greeting as one web page, made without a compile. It takes
// the greeting page (make web's build-web/wobix.html, or the installed one)
// and puts the resources of a data folder into it in place of the data the
// page carries (greeting/greeting_page.h; the format is docs/data-block.md).
// The page's <title> becomes resource 140 (the window title) when it is one.
//
// Call order: CheckWebPageTemplate and CheckWebPageOutput before anything is
// made; after the data folder is written, WriteWebPage(folder, the built
// page, the new page). Not done here: building the program (make web).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "greeting/greeting_data.h"  // DataEntry, the greeting's rule

// The data block of the resources in the folder; false with a message when
// the folder cannot be read or holds no resource.
bool PackWebData(const std::string& dataDir, std::vector<uint8_t>* block, std::string* error);
// True when templatePath is a page make web built; else false with the reason.
bool CheckWebPageTemplate(const std::string& templatePath, std::string* error);
// True when outPath can be the new page: not a folder, not an existing file
// (unless force), in a folder that exists and can be written; else false
// with the reason.
bool CheckWebPageOutput(const std::string& outPath, bool force, std::string* error);
// True when the resources can be a greeting page: the greeting's rule
// (CheckGreetingEntries) takes each and the block fits; else false with the sentence.
bool CheckWebPageData(const std::vector<DataEntry>& entries, std::string* error);
// Writes outPath: the page at templatePath with the folder's data inside.
// The new page is written beside outPath under a new temporary name (made
// with O_EXCL, so nothing planted there is followed) and renamed (without
// force linked: a page that appeared meanwhile stays); on failure nothing is
// left there and error names the file and the problem.
bool WriteWebPage(const std::string& dataDir, const std::string& templatePath, const std::string& outPath, bool force,
                  std::string* error);
