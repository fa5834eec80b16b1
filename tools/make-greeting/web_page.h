// web_page: the greeting as one web page, made without a compile. It takes
// the page `make web` built (build-web/wobix.html) and puts the resources of a
// data folder into it in place of the data the page carries, as one gzip
// block in base64 inside the page's data element. The block is what the page
// unpacks: "WBXD", a little-endian 32-bit count, count pairs of 32-bit id and
// size, then the resources' bytes back to back in ascending id order; a
// resource is every file <id>.<ext> of the folder (as data/ holds them).
// The page's <title> becomes resource 140 (the window title) when there is one.
//
// Call order: CheckWebPageTemplate and CheckWebPageOutput before anything is
// made; after the data folder is written, WriteWebPage(folder, the built
// page, the new page). Not done here: building the program (make web).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The data block of the resources in the folder; false with a message when
// the folder cannot be read or holds no resource.
bool PackWebData(const std::string& dataDir, std::vector<uint8_t>* block, std::string* error);
// True when templatePath is a page make web built; else false with the reason.
bool CheckWebPageTemplate(const std::string& templatePath, std::string* error);
// True when outPath can be the new page: not a folder, in a folder that
// exists and can be written; else false with the reason.
bool CheckWebPageOutput(const std::string& outPath, std::string* error);
// Writes outPath: the page at templatePath with the folder's data inside.
// The new page is written beside outPath under a temporary name and renamed;
// on failure nothing is left there and error names the file and the problem.
bool WriteWebPage(const std::string& dataDir, const std::string& templatePath, const std::string& outPath,
                  std::string* error);
